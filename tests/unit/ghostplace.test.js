import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { GHOST_OFFSET, placeGhost } from '../../src/app/canvas/ghostplace.js';

describe('placing the drag ghost', () => {
  it('sits below and right of the pointer, and turns to the other side where it would leave the window', () => {
    const ghost = { w: 200, h: 40 };
    const view = { w: 1000, h: 800 };
    const cases = [
      // [pointer x, y, ghost corner x, y]
      [100, 100, 112, 112], // room everywhere
      [788, 100, 1000 - 200, 112], // just fits on the right: exactly at the edge
      [789, 100, 789 - 12 - 200, 112], // one px more: left of the pointer
      [100, 748, 112, 760], // just fits below
      [100, 749, 112, 749 - 12 - 40], // above the pointer
      [995, 795, 995 - 12 - 200, 795 - 12 - 40], // the bottom-right corner: both turn
      [1000, 800, 788, 748], // the pointer on the window's last pixel
    ];
    for (const [x, y, gx, gy] of cases) {
      assert.deepEqual(placeGhost(x, y, ghost, view), { x: gx, y: gy }, `pointer ${x},${y}`);
    }
    assert.equal(GHOST_OFFSET, 12);
  });

  it('stays inside a window too small for either side, at the start when larger than the window', () => {
    const cases = [
      // [pointer x, ghost w, window w, corner x]
      [150, 200, 300, 0], // fits on neither side: against the left edge
      [50, 200, 300, 62], // fits after the pointer
      [100, 400, 300, 0], // wider than the window
      [-20, 200, 1000, 0], // pointer left of the window (a drag goes on outside it)
      [1200, 200, 1000, 800], // pointer right of it
    ];
    for (const [x, w, vw, gx] of cases) {
      assert.equal(placeGhost(x, 10, { w, h: 40 }, { w: vw, h: 800 }).x, gx, `pointer ${x}, ghost ${w}, window ${vw}`);
    }
  });
});

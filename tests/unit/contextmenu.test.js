import { it } from 'node:test';
import assert from 'node:assert/strict';
import { placePopover } from '../../src/app/ui/contextmenu.js';

it('keeps a popover 8 px inside the window, shifted rather than flipped', () => {
  // x, y, panel width and height, window width and height → left, top
  const cases = [
    [
      [100, 120, 172, 200, 1000, 800],
      [100, 120],
    ],
    [
      [980, 120, 172, 200, 1000, 800],
      [820, 120],
    ],
    [
      [3, 3, 172, 200, 1000, 800],
      [8, 8],
    ],
    [
      [500, 790, 172, 200, 1000, 800],
      [500, 592],
    ],
    // Larger than the window: sticks to the left and top margins.
    [
      [400, 300, 1200, 900, 1000, 800],
      [8, 8],
    ],
  ];
  for (const [args, [left, top]] of cases) assert.deepEqual(placePopover(...args), { left, top }, String(args));
});

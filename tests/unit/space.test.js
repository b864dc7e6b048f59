import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  ZOOM_STEP,
  fitView,
  mergeView,
  pinchView,
  rectInView,
  viewportToWorld,
  wheelPan,
  wheelZoom,
  worldToViewport,
  zoomAbout,
  zoomLabel,
} from '../../src/app/canvas/space.js';

const view = (panX, panY, zoom) => ({ panX, panY, zoom });

describe('board view arithmetic', () => {
  it('maps world to viewport and back with the origin at the top-left', () => {
    const cases = [
      [view(0, 0, 1), [0, 0], [0, 0]],
      [view(100, -40, 2), [10, 10], [120, -20]],
      [view(-35.5, 12, 0.2), [-500, 250], [-135.5, 62]],
    ];
    for (const [v, [wx, wy], [vx, vy]] of cases) {
      assert.deepEqual(worldToViewport(v, wx, wy), { x: vx, y: vy });
      assert.deepEqual(viewportToWorld(v, vx, vy), { x: wx, y: wy });
    }
  });

  it('steps the buttons to exactly 3, not past it, and back to 2.4', () => {
    const zoomIn = (v) => zoomAbout(v, v.zoom * ZOOM_STEP, 500, 350);
    let v = view(0, 0, 1);
    for (let i = 0; i < 5; i++) v = zoomIn(v);
    assert.equal(v.zoom, 3);
    assert.equal(zoomIn(v), null, 'a sixth step changes nothing');
    assert.equal(zoomAbout(v, v.zoom / ZOOM_STEP, 500, 350).zoom, 2.4);
    assert.equal(zoomAbout(view(0, 0, 0.2), 0.2 / ZOOM_STEP, 0, 0), null, 'nothing below 0.2');
  });

  it('keeps the world point under the pivot while zooming, also when clamped', () => {
    for (const [v, next, sx, sy] of [
      [view(30, -20, 1), 2, 200, 100],
      [view(-400, 90, 0.7), 9, 13, 640],
      [view(5, 5, 2), 0.01, 999, 1],
    ]) {
      const before = viewportToWorld(v, sx, sy);
      const z = zoomAbout(v, next, sx, sy);
      const after = viewportToWorld(z, sx, sy);
      assert.ok(Math.abs(after.x - before.x) < 1e-9 && Math.abs(after.y - before.y) < 1e-9);
      assert.ok(z.zoom >= 0.2 && z.zoom <= 3);
    }
  });

  it('fits a default node into 1000 × 700 at zoom 3, centred', () => {
    assert.deepEqual(fitView({ x: 0, y: 0, w: 220, h: 90 }, 1000, 700, 60), view(170, 215, 3));
    // Wide board: the width limits; the rectangle's centre lands at the viewport centre.
    const v = fitView({ x: -100, y: 50, w: 1760, h: 200 }, 1000, 700, 60);
    assert.equal(v.zoom, 0.5);
    assert.deepEqual(worldToViewport(v, 780, 150), { x: 500, y: 350 });
    assert.equal(fitView({ x: 0, y: 0, w: 100000, h: 10 }, 1000, 700).zoom, 0.2);
    for (const empty of [null, undefined, { x: 0, y: 0, w: 0, h: 50 }, { x: 0, y: 0, w: 50, h: -1 }]) {
      assert.equal(fitView(empty, 1000, 700), null);
    }
  });

  it('counts a rectangle visible only with the margin to spare', () => {
    const v = view(0, 0, 1);
    // A 100 × 50 node whose left edge sits `gap` px from the viewport's left border.
    const at = (gap) => ({ x: gap, y: 300, w: 100, h: 50 });
    assert.equal(rectInView(v, at(10), 1000, 700), false);
    assert.equal(rectInView(v, at(24), 1000, 700), true);
    assert.equal(rectInView(v, at(10), 1000, 700, 10), true);
    // Right and bottom borders, at zoom 2 with a pan: 24 px is the least that counts.
    const z = view(-100, -50, 2);
    assert.equal(rectInView(z, { x: 488, y: 313, w: 50, h: 50 }, 1000, 700), true);
    assert.equal(rectInView(z, { x: 488.5, y: 313, w: 50, h: 50 }, 1000, 700), false);
    assert.equal(rectInView(z, { x: 488, y: 313.5, w: 50, h: 50 }, 1000, 700), false);
  });

  it('merges partial views, clamping the zoom and ignoring values that are not numbers', () => {
    const v = view(10, 20, 1);
    assert.deepEqual(mergeView(v, { zoom: 7 }), view(10, 20, 3));
    assert.deepEqual(mergeView(v, { panY: -5, zoom: 0 }), view(10, -5, 0.2));
    assert.deepEqual(mergeView(v, { panX: '40', panY: NaN, zoom: null }), v);
    assert.deepEqual(mergeView(v), v);
  });
});

describe('wheel and pinch', () => {
  it('pans by the deltas, swapping with Shift only when the wheel is still vertical', () => {
    const cases = [
      [
        { deltaX: 0, deltaY: 86 },
        { dx: 0, dy: 86 },
      ],
      [
        { deltaX: 12, deltaY: -3 },
        { dx: 12, dy: -3 },
      ],
      // Shift + vertical wheel that reached the page as such: pan horizontally.
      [
        { deltaX: 0, deltaY: 86, shiftKey: true },
        { dx: 86, dy: 0 },
      ],
      // GTK already turned it horizontal: leave it so.
      [
        { deltaX: 86, deltaY: 0, shiftKey: true },
        { dx: 86, dy: 0 },
      ],
      [
        { deltaX: 0, deltaY: 3, deltaMode: 1 },
        { dx: 0, dy: 48 },
      ],
      [
        { deltaX: 0, deltaY: -1, deltaMode: 2 },
        { dx: 0, dy: -700 },
      ],
    ];
    for (const [e, want] of cases) assert.deepEqual(wheelPan(e, 700), want, JSON.stringify(e));
  });

  it('zooms one step per Ctrl+wheel event: in away from the user, out otherwise', () => {
    assert.equal(wheelZoom(1, -300), 1.1);
    assert.equal(wheelZoom(1.1, 1), 1);
    assert.equal(wheelZoom(1.1, 0), 1, 'a zero delta zooms out');
  });

  it('holds the first midpoint still while pinching, at the limits too', () => {
    const snap = { distance: 100, zoom: 1, panX: 40, panY: 60, mx: 300, my: 200 };
    const under = viewportToWorld(snap, 300, 200);
    for (const [distance, zoom] of [
      [100, 1],
      [150, 1.5],
      [1000, 3],
      [1, 0.2],
    ]) {
      const v = pinchView(snap, distance);
      assert.equal(v.zoom, zoom);
      assert.deepEqual(viewportToWorld(v, 300, 200), under);
    }
    // Both fingers moved together (same distance): the view does not move.
    assert.deepEqual(pinchView(snap, 100), view(40, 60, 1));
    assert.ok(Number.isFinite(pinchView({ ...snap, distance: 0 }, 50).zoom));
  });

  it('labels the zoom as a rounded percentage', () => {
    assert.deepEqual([1, 2.4, 0.2, 1 / 1.1, 3].map(zoomLabel), ['100%', '240%', '20%', '91%', '300%']);
  });
});

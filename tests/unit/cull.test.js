import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  CULL_MIN_MARGIN,
  firstViews,
  gap,
  keptBox,
  keptRect,
  stillServes,
  tallEstimate,
  visibleRect,
} from '../../src/app/canvas/cull.js';

const note = (extra = {}) => ({ x: 0, y: 0, w: 220, h: 90, text: '', style: { fontSize: 13 }, ...extra });

describe('which part of the board keeps its views', () => {
  it('the visible rectangle follows pan and zoom', () => {
    const cases = [
      [
        { panX: 0, panY: 0, zoom: 1 },
        { x: 0, y: 0, w: 1000, h: 700 },
      ],
      [
        { panX: -500, panY: 100, zoom: 2 },
        { x: 250, y: -50, w: 500, h: 350 },
      ],
      [
        { panX: 0, panY: 0, zoom: 0 },
        { x: 0, y: 0, w: 1000, h: 700 },
      ], // an unusable zoom counts as 1
    ];
    for (const [view, rect] of cases) assert.deepEqual(visibleRect(view, 1000, 700), rect);
  });

  it('keeps a margin of three quarters of the view, at least the minimum in screen px', () => {
    assert.deepEqual(keptRect({ x: 0, y: 0, w: 1000, h: 700 }, 1), { x: -750, y: -525, w: 2500, h: 1750 });
    // A small pane at zoom 2: the minimum margin, in world units.
    const m = CULL_MIN_MARGIN / 2;
    assert.deepEqual(keptRect({ x: 0, y: 0, w: 100, h: 50 }, 2), { x: -m, y: -m, w: 100 + 2 * m, h: 50 + 2 * m });
  });

  it('the kept views serve until the view leaves them or becomes much smaller', () => {
    const kept = { x: -750, y: -525, w: 2500, h: 1750 };
    const cases = [
      ['the same view', { x: 0, y: 0, w: 1000, h: 700 }, true],
      ['panned within the margin', { x: 700, y: -500, w: 1000, h: 700 }, true],
      ['panned past it', { x: 800, y: 0, w: 1000, h: 700 }, false],
      ['zoomed out past it', { x: -1000, y: -700, w: 3000, h: 2100 }, false],
      ['zoomed far in', { x: 0, y: 0, w: 100, h: 70 }, false],
    ];
    for (const [name, rect, serves] of cases) assert.equal(stillServes(kept, rect), serves, name);
    assert.equal(stillServes(null, { x: 0, y: 0, w: 1, h: 1 }), false);
  });
});

describe('which new views are built at once after a new choice', () => {
  const visible = { x: 0, y: 0, w: 1000, h: 700 };
  const at = (id, x, y) => ({ id, box: { x, y, w: 100, h: 50 } });
  const ids = (list) => list.map((v) => v.id);

  it('measures how far apart two boxes lie', () => {
    const cases = [
      [{ x: 500, y: 500, w: 10, h: 10 }, 0],
      [{ x: 1000, y: 0, w: 10, h: 10 }, 0], // touching
      [{ x: 1300, y: 100, w: 10, h: 10 }, 300],
      [{ x: -410, y: 800, w: 10, h: 10 }, 400], // across a corner: the longer gap
      [{ x: 100, y: -90, w: 10, h: 50 }, 40],
    ];
    for (const [b, expected] of cases) assert.equal(gap(visible, b), expected, JSON.stringify(b));
  });

  it('builds every view on screen whatever the step, then the nearest others; the rest waits nearest first', () => {
    const items = [
      at('far', 3000, 0),
      at('on1', 10, 10),
      at('near', 1100, 0),
      { id: 'nobox', box: null },
      at('edge', 950, 690), // reaches into the visible part
      at('mid', 0, 1500),
      at('on2', 900, 600),
    ];
    const cases = [
      [0, ['on1', 'nobox', 'edge', 'on2'], ['near', 'mid', 'far']],
      [2, ['on1', 'nobox', 'edge', 'on2', 'near', 'mid'], ['far']],
      [7, ids(items), []],
    ];
    for (const [step, now, later] of cases) {
      const plan = firstViews(items, (v) => v.box, visible, step);
      assert.deepEqual([ids(plan.now), ids(plan.later)], [now, later], `step ${step}`);
    }
    // Nothing visible to go by (a layer outside a board): everything at once.
    assert.deepEqual(ids(firstViews(items, (v) => v.box, null, 0).now), ids(items));
  });
});

describe('the height a view is kept for', () => {
  it('is the record height when the text fits, and grows with the text, never shorter than drawn', () => {
    const long = 'parola '.repeat(300);
    const cases = [
      ['empty note', note(), 90],
      ['short text', note({ text: 'la cellula' }), 90],
      ['tall record', note({ h: 400, text: 'x' }), 400],
      ['odd geometry', note({ w: 'abc', h: -5 }), 90],
    ];
    for (const [name, record, h] of cases) assert.equal(tallEstimate(record), h, name);
    // 2,100 characters in 194 px at 13 px: drawn about 1,100 px tall; the estimate is above.
    assert.ok(tallEstimate(note({ text: long })) >= 1100);
    assert.ok(tallEstimate(note({ text: long, style: { fontSize: 26 } })) > tallEstimate(note({ text: long })));
    assert.ok(tallEstimate(note({ text: 'a\n'.repeat(20) })) >= 20 * 13 * 1.4, 'every line counts');
    assert.ok(tallEstimate(note({ text: '', image: { w: 100, h: 200, dataUrl: '' } })) >= 440, 'a picture');
    assert.deepEqual(keptBox(note({ x: 5, y: 6 })), { x: 5, y: 6, w: 220, h: 90 });
  });
});

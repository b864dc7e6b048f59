import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  bitmapScale,
  MAX_BITMAP_PIXELS,
  MAX_BITMAP_SIDE,
  clampScale,
  containerSize,
  deviceRatio,
  isFresh,
  keepSelectionRect,
  nearOrder,
  OVERSCAN,
  mergeLines,
  multiplyTransforms,
  pdfRectToScreen,
  percentBox,
  percentStyle,
  pointInRects,
  rectScrollTop,
  restDelay,
  screenPointToPdf,
  ZOOM_STEP,
} from '../../src/app/pdf/space.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

describe('merging selection rectangles into lines', () => {
  it('should make one rectangle of one line crossed as many runs, whatever their order', () => {
    const runs = [
      { x: 200, y: 100.4, w: 50, h: 14 },
      { x: 72, y: 100, w: 60, h: 12 },
      { x: 132, y: 100.2, w: 68, h: 13 },
    ];
    assert.deepEqual(mergeLines(runs), [{ x: 72, y: 100, w: 178, h: 14 }]);
  });

  it('should give one rectangle per line, top line first', () => {
    const lines = [
      { x: 72, y: 148, w: 200, h: 14 },
      { x: 72, y: 100, w: 250, h: 14 },
      { x: 90, y: 124, w: 10, h: 14 },
      { x: 100, y: 124.5, w: 150, h: 14 },
    ];
    assert.deepEqual(mergeLines(lines), [
      { x: 72, y: 100, w: 250, h: 14 },
      { x: 90, y: 124, w: 160, h: 14 },
      { x: 72, y: 148, w: 200, h: 14 },
    ]);
  });

  it('should join runs whose tops differ by less than half the added height, and only those', () => {
    const cases = [
      // second top offset → lines
      [6.9, 1],
      [7, 2],
      [-6.9, 1],
    ];
    for (const [dy, count] of cases) {
      const rects = [
        { x: 0, y: 100, w: 10, h: 14 },
        { x: 20, y: 100 + dy, w: 10, h: 14 },
      ];
      assert.equal(mergeLines(rects).length, count, `offset ${dy}`);
    }
  });

  it('should leave its input unchanged and give nothing for nothing', () => {
    const input = [
      { x: 5, y: 5, w: 5, h: 5 },
      { x: 10, y: 5, w: 5, h: 5 },
    ];
    const copy = structuredClone(input);
    mergeLines(input);
    assert.deepEqual(input, copy);
    assert.deepEqual(mergeLines([]), []);
  });
});

describe('selection filters', () => {
  const page = { top: 100, height: 800 };
  it('should drop slivers and rectangles of other pages', () => {
    const cases = [
      [{ left: 0, top: 200, width: 1.5, height: 14 }, false, 'as narrow as MIN_RECT'],
      [{ left: 0, top: 200, width: 1.6, height: 14 }, true, 'just wider'],
      [{ left: 0, top: 200, width: 30, height: 1.5 }, false, 'as flat as MIN_RECT'],
      [{ left: 0, top: 86, width: 30, height: 14 }, false, 'ends at the page top'],
      [{ left: 0, top: 90, width: 30, height: 14 }, true, 'crosses the page top'],
      [{ left: 0, top: 899, width: 30, height: 14 }, true, 'starts just above the page bottom'],
      [{ left: 0, top: 900, width: 30, height: 14 }, false, 'starts at the page bottom (next page)'],
    ];
    for (const [r, kept, what] of cases) assert.equal(keepSelectionRect(r, page), kept, what);
  });

  it('should count a press on the selection within its margin, edges included', () => {
    const rects = [{ left: 100, top: 100, width: 50, height: 14 }];
    const cases = [
      // x, y, margin → inside
      [98, 107, 2, true],
      [97, 107, 2, false],
      [152, 114 + 2, 2, true],
      [86, 107, 14, true],
      [85, 107, 14, false],
    ];
    for (const [x, y, margin, inside] of cases)
      assert.equal(pointInRects(rects, x, y, margin), inside, `${x},${y} ±${margin}`);
    assert.equal(pointInRects([], 100, 100, 2), false);
  });
});

describe('PDF space and the screen', () => {
  const page = { w: 595, h: 842 };

  it('should map a corner to the screen and back at any zoom', () => {
    for (const scale of [0.25, 0.8, 1, 1.1, 1.25, 2.5, 4]) {
      const { width, height } = containerSize(page.w, page.h, scale);
      const box = { left: 37.5, top: -1234.25, width, height };
      for (const rect of [
        { x: 0, y: 0, w: 1, h: 1 },
        { x: 72.3, y: 500.7, w: 100, h: 14 },
        { x: 595, y: 842, w: 0, h: 0 },
      ]) {
        const s = pdfRectToScreen(box, page, rect);
        const back = screenPointToPdf(box, page, s.x, s.y);
        assert.ok(
          near(back.x, rect.x) && near(back.y, rect.y),
          `${scale}: ${JSON.stringify(rect)} → ${JSON.stringify(back)}`,
        );
      }
    }
  });

  it('should take its factors from the displayed box, so the page bottom lands on the box bottom', () => {
    // 842 × 1.1 = 926.2, shown as 926 px: the nominal zoom would put the bottom 0.2 px low.
    const { width, height } = containerSize(page.w, page.h, 1.1);
    assert.equal(height, 926);
    const s = pdfRectToScreen({ left: 0, top: 10, width, height }, page, { x: 0, y: 842, w: 0, h: 0 });
    assert.ok(near(s.y, 936), String(s.y));
  });

  it('should give points off the page coordinates off the page (no clamping)', () => {
    const p = screenPointToPdf({ left: 100, top: 100, width: 595, height: 842 }, page, 90, 1000);
    assert.deepEqual(p, { x: -10, y: 900 });
  });

  it('should size containers in whole pixels', () => {
    assert.deepEqual(containerSize(612, 792, 1), { width: 612, height: 792 });
    assert.deepEqual(containerSize(612, 792, 1.25), { width: 765, height: 990 });
  });

  it('should lay highlight boxes in percentages of the page', () => {
    assert.deepEqual(percentBox({ x: 61.2, y: 0, w: 306, h: 792 }, { w: 612, h: 792 }), {
      left: '10%',
      top: '0%',
      width: '50%',
      height: '100%',
    });
    assert.equal(
      percentStyle({ x: 61.2, y: 0, w: 306, h: 792 }, { w: 612, h: 792 }),
      'left:10%;top:0%;width:50%;height:100%',
    );
  });
});

describe('zoom', () => {
  it('should clamp to 0.25–4 and reach 4 in seven button steps from 1', () => {
    assert.equal(clampScale(10), 4);
    assert.equal(clampScale(0.1), 0.25);
    const steps = [];
    let s = 1;
    for (let i = 0; i < 7; i++) steps.push((s = clampScale(s * ZOOM_STEP)));
    assert.deepEqual(steps.slice(4), [3.0517578125, 3.814697265625, 4]);
  });

  it('should keep a drawing within 20 % of its zoom and redraw beyond', () => {
    const cases = [
      // made at, now → fresh
      [0, 1, false],
      [1, 1.1, true],
      [1.1, 1, true],
      [1, 1.2, true],
      [1, 1.25, false],
      [1.25, 1, true],
      [1, 0.8, true],
      [1, 0.75, false],
    ];
    for (const [made, now, fresh] of cases) assert.equal(isFresh(made, now), fresh, `${made} → ${now}`);
  });

  it('should cap the device ratio at 2 and default it to 1', () => {
    assert.deepEqual(
      [deviceRatio(1), deviceRatio(1.5), deviceRatio(3), deviceRatio(undefined), deviceRatio(0)],
      [1, 1.5, 2, 1, 1],
    );
  });
});

describe('pages in view', () => {
  it('should serve the visible pages from the top, then the one below, then the one above', () => {
    const cases = [
      // range, pages in the document → order
      [{ first: 4, last: 5 }, 10, [4, 5, 6, 3]],
      [{ first: 1, last: 1 }, 10, [1, 2]], // nothing above page 1
      [{ first: 9, last: 10 }, 10, [9, 10, 8]], // nothing below the last page
      [{ first: 1, last: 1 }, 1, [1]],
    ];
    for (const [range, count, order] of cases) {
      assert.deepEqual(nearOrder(range, count), order, JSON.stringify(range));
      // The pages within OVERSCAN of the visible ones, each once.
      const near = Array.from({ length: count }, (_, i) => i + 1).filter(
        (n) => n >= range.first - OVERSCAN && n <= range.last + OVERSCAN,
      );
      assert.deepEqual(
        [...order].sort((a, b) => a - b),
        near,
      );
    }
  });

  it('should centre a rectangle, but never scroll past either end of the content', () => {
    const geometry = { displayedHeight: 792, h: 792, paneHeight: 600, contentHeight: 2440 };
    const cases = [
      // page top, rect → scroll position
      [16, { y: 10, h: 14 }, 0],
      [824, { y: 300, h: 20 }, 824 + 310 - 300],
      [1632, { y: 780, h: 10 }, 2440 - 600],
    ];
    for (const [pageTop, rect, expected] of cases)
      assert.equal(rectScrollTop({ ...geometry, pageTop, rect }), expected);
    // Content shorter than the pane: nowhere to scroll.
    assert.equal(rectScrollTop({ ...geometry, contentHeight: 500, pageTop: 16, rect: { y: 700, h: 10 } }), 0);
  });

  it('should take a scroll to have stopped only once it has been silent longer than between its events', () => {
    const cases = [
      // gap between the last two events (ms) → silence that means it stopped
      [16, 50], // a window drawing every frame: the short wait
      [40, 60], // frames slower than the wait: longer than one more frame
      [500, 750],
      [5000, 1000], // the first event after a rest: capped
      [Infinity, 1000],
    ];
    for (const [gap, expected] of cases) assert.equal(restDelay(gap, 50, 1000), expected, `gap ${gap}`);
  });
});

describe('bitmap budget', () => {
  it('draws at zoom × device ratio up to the pixel budget, and lower beyond it', () => {
    // w, h, scale, ratio → scale the bitmap is drawn at
    const cases = [
      [612, 792, 1, 1, 1],
      [595, 842, 4, 1, 4], // A4 at 400 %: 8 million pixels, within the budget
      [612, 792, 1.25, 2, 2.5],
    ];
    for (const [w, h, scale, ratio, want] of cases) assert.equal(bitmapScale(w, h, scale, ratio), want);
    // A page of 200 inches a side, and an A4 page at 400 % on a display of 2: held to the budget.
    for (const [w, h, scale, ratio] of [
      [14400, 14400, 1, 1],
      [595, 842, 4, 2],
    ]) {
      const s = bitmapScale(w, h, scale, ratio);
      assert.ok(s < scale * ratio, `${w}×${h} drawn lower`);
      assert.ok(Math.abs((w * s * h * s) / MAX_BITMAP_PIXELS - 1) < 1e-9, `${w}×${h} at the budget`);
    }
    // A strip a million units long: within the pixels, but held to the longest side.
    assert.equal(bitmapScale(1e6, 10, 0.25, 2), MAX_BITMAP_SIDE / 1e6);
  });
});

describe('transforms', () => {
  it('composes as the engine does: the right one first', () => {
    const scale2 = [2, 0, 0, 2, 0, 0];
    const move = [1, 0, 0, 1, 10, 5];
    const flip = [1, 0, 0, -1, 0, 100];
    const cases = [
      // scale after the move: the move is scaled too
      [scale2, move, [2, 0, 0, 2, 20, 10]],
      // the move after the scale: it is not
      [move, scale2, [2, 0, 0, 2, 10, 5]],
      // a page's y flip after a glyph's placement
      [flip, [12, 0, 0, 12, 40, 60], [12, 0, 0, -12, 40, 40]],
      [[1, 0, 0, 1, 0, 0], flip, flip],
    ];
    for (const [m1, m2, want] of cases) assert.deepEqual(multiplyTransforms(m1, m2), want);
  });
});

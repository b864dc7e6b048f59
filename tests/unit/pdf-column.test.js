import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  EDGE,
  SCROLL_CAP,
  contentAt,
  follow,
  isKnown,
  layOut,
  newColumn,
  offsetAt,
  pageAtOffset,
  rangeAt,
  scrollFor,
  scrollHeight,
  setSize,
  sizeOf,
} from '../../src/app/pdf/column.js';

/** A column of `count` pages with the given pages known, laid out at `scale`. */
function column(count, known, scale = 1) {
  const col = newColumn(count);
  for (const [num, w, h] of known) setSize(col, num, w, h);
  layOut(col, scale);
  return col;
}

const A4 = [595, 842];

describe('laying out the column', () => {
  const cases = [
    {
      name: 'uniform pages',
      col: () =>
        column(
          3,
          [1, 2, 3].map((n) => [n, 612, 792]),
        ),
      tops: [16, 16 + 792 + 16, 16 + 2 * (792 + 16)],
      heights: [792, 792, 792],
      total: 3 * 792 + 4 * 16,
    },
    {
      name: 'mixed sizes, rounded at the zoom',
      col: () =>
        column(
          3,
          [
            [1, 300, 400],
            [2, 500, 300],
            [3, 300, 401],
          ],
          1.25,
        ),
      tops: [16, 16 + 500 + 16, 16 + 500 + 16 + 375 + 16],
      heights: [500, 375, 501],
      total: 500 + 375 + 501 + 4 * 16,
    },
    {
      name: 'unknown pages take the size of the last known page before them',
      col: () =>
        column(5, [
          [1, 300, 400],
          [3, 500, 300],
        ]),
      tops: [16, 432, 848, 1164, 1480],
      heights: [400, 400, 300, 300, 300],
      total: 400 * 2 + 300 * 3 + 6 * 16,
    },
  ];
  for (const c of cases) {
    it(`should place ${c.name} with 16 px around and between them`, () => {
      const col = c.col();
      assert.deepEqual([...col.tops], c.tops);
      assert.deepEqual([...col.heights], c.heights);
      assert.equal(col.total, c.total);
    });
  }

  it('should say which sizes are a page’s own, and give the stand-in for the others', () => {
    const col = column(5, [
      [1, 300, 400],
      [3, 500, 300],
    ]);
    assert.deepEqual(
      [1, 2, 3, 4, 5].map((n) => isKnown(col, n)),
      [true, false, true, false, false],
    );
    assert.deepEqual(sizeOf(col, 2), { w: 300, h: 400 });
    assert.deepEqual(sizeOf(col, 5), { w: 500, h: 300 });
    assert.equal(col.widestW, 500);
  });

  it('should report a change only when what is laid out changes', () => {
    const col = column(3, [[1, 300, 400]]);
    assert.equal(setSize(col, 2, 300, 400), false, 'the stand-in was right');
    assert.equal(col.dirty, false);
    assert.equal(setSize(col, 3, 500, 300), true);
    assert.equal(col.dirty, true);
  });
});

describe('finding pages at offsets', () => {
  const col = column(4, [[1, 100, 200]]); // tops 16, 232, 448, 664; each 200 high

  const cases = [
    { y: 0, at: null, why: 'the pad above page 1' },
    { y: 16, at: 1, why: 'the top edge of page 1' },
    { y: 216, at: 1, why: 'the bottom edge of page 1' },
    { y: 224, at: null, why: 'the gap between pages 1 and 2' },
    { y: 232, at: 2, why: 'the top edge of page 2' },
    { y: 864, at: 4, why: 'the bottom edge of the last page' },
    { y: 870, at: null, why: 'the pad below the last page' },
  ];
  for (const c of cases) {
    it(`should find ${c.at ?? 'no page'} at ${c.y} (${c.why})`, () => assert.equal(pageAtOffset(col, c.y), c.at));
  }

  it('should find the visible pages, edges included, and page 1 when none is', () => {
    // Three US-Letter pages at zoom 1: tops 16, 824, 1632.
    const letter = column(3, [[1, 612, 792]]);
    const cases = [
      // view top, pane height → first, last
      [0, 600, 1, 1],
      [700, 600, 1, 2],
      [808, 600, 1, 2], // the view starts on page 1's bottom edge
      [809, 20, 2, 2],
      [809, 5, 1, 1], // only the gap between pages 1 and 2
      [2000, 800, 3, 3],
      [5000, 800, 1, 1],
    ];
    for (const [top, height, first, last] of cases) {
      assert.deepEqual(rangeAt(letter, top, height), { first, last }, `${top}+${height}`);
    }
  });

  it('should give the pages meeting a view of pages of one stand-in size', () => {
    assert.deepEqual(rangeAt(col, 0, 100), { first: 1, last: 1 });
    assert.deepEqual(rangeAt(col, 216, 16), { first: 1, last: 2 });
    assert.deepEqual(rangeAt(col, 220, 10), { first: 1, last: 1 }, 'a view inside a gap');
    assert.deepEqual(rangeAt(col, 300, 5000), { first: 2, last: 4 });
  });
});

describe('mapping the scroll range to the column', () => {
  const pane = 700;
  const short = column(300, [[1, ...A4]]);
  const long = column(100_000, [[1, ...A4]]);

  it('should compress only a column taller than the cap', () => {
    assert.equal(scrollHeight(short.total), short.total);
    assert.ok(long.total > 5 * SCROLL_CAP, `${long.total}`);
    assert.equal(scrollHeight(long.total), SCROLL_CAP);
  });

  const ends = [
    { name: 'uncompressed', col: short },
    { name: 'compressed', col: long },
  ];
  for (const { name, col } of ends) {
    it(`should round-trip every page's top and reach both ends (${name})`, () => {
      const sMax = scrollHeight(col.total) - pane;
      const yMax = col.total - pane;
      assert.equal(contentAt(col.total, pane, 0), 0);
      assert.equal(contentAt(col.total, pane, sMax), yMax);
      for (const num of [1, 2, Math.ceil(col.count / 2), col.count - 1, col.count]) {
        const y = Math.min(yMax, col.tops[num - 1]);
        const back = contentAt(col.total, pane, scrollFor(col.total, pane, y));
        assert.ok(Math.abs(back - y) < 1e-6, `page ${num}: ${back} for ${y}`);
        assert.equal(pageAtOffset(col, back + 1), num === col.count && back < y ? null : num);
      }
    });
  }

  it('should keep the first and last EDGE pixels one to one, and be monotonic in between', () => {
    const { total } = long;
    const sMax = SCROLL_CAP - pane;
    assert.equal(contentAt(total, pane, EDGE / 2), EDGE / 2);
    assert.equal(contentAt(total, pane, sMax - 10), total - pane - 10);
    let prev = -1;
    for (let s = 0; s <= sMax; s += sMax / 1000) {
      const y = contentAt(total, pane, s);
      assert.ok(y > prev, `at ${s}`);
      prev = y;
    }
  });
});

describe('following the scroll', () => {
  const pane = 700;
  const near = 2 * pane;
  const { total } = column(100_000, [[1, ...A4]]);
  const sMax = SCROLL_CAP - pane;
  const mid = SCROLL_CAP / 2;
  const start = { s: mid, y: contentAt(total, pane, mid) };

  it('should move the content as much as a small scroll in a compressed range', () => {
    let anchor = start;
    let s = mid;
    for (const step of [86, 86, 612, -40, 700]) {
      const next = follow(anchor, s, s + step, total, pane, near);
      assert.equal(offsetAt(next, s + step) - offsetAt(anchor, s), step);
      [anchor, s] = [next, s + step];
    }
  });

  it('should take the map after a jump, and the column’s ends at the range’s ends', () => {
    const jump = follow(start, mid, mid + 50_000, total, pane, near);
    assert.equal(offsetAt(jump, mid + 50_000), contentAt(total, pane, mid + 50_000));
    const top = follow(start, 10, 0, total, pane, near);
    assert.equal(offsetAt(top, 0), 0);
    const end = follow(start, sMax - 10, sMax, total, pane, near);
    assert.equal(offsetAt(end, sMax), total - pane);
  });

  it('should keep the content offset within the column', () => {
    const near0 = { s: 500, y: 100 };
    const up = follow(near0, 500, 300, total, pane, near);
    assert.equal(offsetAt(up, 300), 0);
  });
});

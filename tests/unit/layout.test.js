import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  alignNodes,
  distributeNodes,
  fitToContent,
  matchSize,
  spotBeside,
  widthForText,
} from '../../src/app/canvas/layout.js';

const box = (id, x, y, w, h) => ({ id, x, y, w, h });
const boxes = () => [box('a', 0, 0, 100, 40), box('b', 200, 100, 60, 80), box('c', 50, 300, 140, 20)];
const xy = (records) => records.map((r) => [r.x, r.y]);

describe('align', () => {
  it('lines up on the bounds of the selection, keeping the other coordinate', () => {
    // bounds: x 0..260, y 0..320; centre (130, 160)
    const cases = [
      [
        'left',
        [
          [0, 0],
          [0, 100],
          [0, 300],
        ],
      ],
      [
        'right',
        [
          [160, 0],
          [200, 100],
          [120, 300],
        ],
      ],
      [
        'center',
        [
          [80, 0],
          [100, 100],
          [60, 300],
        ],
      ],
      [
        'top',
        [
          [0, 0],
          [200, 0],
          [50, 0],
        ],
      ],
      [
        'bottom',
        [
          [0, 280],
          [200, 240],
          [50, 300],
        ],
      ],
      [
        'middle',
        [
          [0, 140],
          [200, 120],
          [50, 150],
        ],
      ],
    ];
    for (const [kind, want] of cases) {
      const records = boxes();
      assert.equal(alignNodes(records, kind), records);
      assert.deepEqual(xy(records), want, kind);
    }
  });

  it('moves nothing with one record', () => {
    const one = [box('a', 5, 6, 100, 40)];
    alignNodes(one, 'right');
    assert.deepEqual(xy(one), [[5, 6]]);
  });
});

describe('odd records from a hand-edited file', () => {
  it('are taken where the board draws them (0, 0, 220 × 90) and never spread NaN', () => {
    const odd = () => ({ id: 'odd', x: 'abc', y: null, w: -5, h: '40' });
    const aligned = [odd(), box('b', 300, 50, 100, 40)];
    alignNodes(aligned, 'right');
    assert.deepEqual(xy(aligned), [
      [180, null],
      [300, 50],
    ]);
    const spread = [odd(), box('b', 500, 0, 100, 10), box('c', 1000, 0, 100, 10)];
    distributeNodes(spread, 'x');
    assert.deepEqual(
      spread.map((r) => r.x),
      [0, 560, 1000],
    );
    const sized = [odd(), box('b', 0, 0, 100, 40)];
    matchSize(sized, 'h', 'max');
    assert.deepEqual(
      sized.map((r) => r.h),
      [90, 90],
    );
    assert.deepEqual(spotBeside(odd(), 220, 90, null, [odd()]), { x: 260, y: 0 });
  });
});

describe('distribute', () => {
  it('shares the free space between first and last, edge to edge', () => {
    // x 0 (w 100), 300 (w 50), 150 (w 50), 500 (w 100): span 600, sizes 300, gap 100.
    const records = [
      box('a', 0, 0, 100, 10),
      box('b', 300, 9, 50, 10),
      box('c', 150, 7, 50, 10),
      box('d', 500, 3, 100, 10),
    ];
    distributeNodes(records, 'x');
    assert.deepEqual(xy(records), [
      [0, 0],
      [350, 9],
      [200, 7],
      [500, 3],
    ]);
  });

  it('packs from the first when the sizes exceed the span', () => {
    const records = [box('a', 0, 0, 100, 10), box('b', 50, 0, 100, 10), box('c', 120, 0, 100, 10)];
    distributeNodes(records, 'x');
    assert.deepEqual(
      records.map((r) => r.x),
      [0, 100, 200],
    );
  });

  it('sorts by position on the axis, equal positions in their given order', () => {
    const records = [
      box('a', 0, 200, 10, 20),
      box('b', 0, 0, 10, 20),
      box('c', 0, 0, 10, 40),
      box('d', 0, 100, 10, 20),
    ];
    distributeNodes(records, 'y');
    // Order b, c, d, a; span 0..220, sizes 100, gap 40.
    assert.deepEqual(
      records.map((r) => r.y),
      [200, 0, 60, 140],
    );
  });

  it('moves nothing with two records', () => {
    const records = [box('a', 0, 0, 10, 10), box('b', 500, 0, 10, 10)];
    distributeNodes(records, 'x');
    assert.deepEqual(xy(records), [
      [0, 0],
      [500, 0],
    ]);
  });
});

describe('same size', () => {
  it('gives all the largest or smallest size, no smaller than 90 × 40, top-left kept', () => {
    const cases = [
      ['w', 'max', [200, 200]],
      ['w', 'min', [90, 90]],
      ['h', 'max', [120, 120]],
      ['h', 'min', [40, 40]],
    ];
    for (const [dim, ext, want] of cases) {
      // An image node 60 wide next to a node 200 wide.
      const records = [box('img', 10, 20, 60, 30), box('n', 300, 40, 200, 120)];
      matchSize(records, dim, ext);
      assert.deepEqual(
        records.map((r) => r[dim]),
        want,
        `${dim} ${ext}`,
      );
      assert.deepEqual(xy(records), [
        [10, 20],
        [300, 40],
      ]);
    }
    const one = [box('a', 0, 0, 50, 20)];
    matchSize(one, 'w', 'max');
    assert.equal(one[0].w, 50, 'one record changes nothing');
  });
});

describe('free spot beside a node', () => {
  const from = box('from', 100, 100, 220, 90);
  // Spot to the right starts at x = 360; a blocker there covers y, leaving 12 units of margin.
  const blocker = (id, y, h = 90) => box(id, 360, y, 220, h);

  it('takes the place to the right when it is free', () => {
    assert.deepEqual(spotBeside(from, 220, 90, null, [from]), { x: 360, y: 100 });
  });

  it('tries 30 below, then 30 above, then further out', () => {
    // Taken at y 100: a blocker ending at 190 + 12 margin. Rows below need y ≥ 202+… so test
    // with thin blockers that only catch the candidates we name.
    const at = (y) => box(`b${y}`, 360, y, 220, 1);
    // Candidate at 100 (h 10) overlaps a blocker at y 105; the one at 130 is free.
    assert.deepEqual(spotBeside(from, 220, 10, null, [from, at(105)]), { x: 360, y: 130 });
    // 100 and 130 taken: 70 is next.
    assert.deepEqual(spotBeside(from, 220, 10, null, [from, at(105), at(135)]), { x: 360, y: 70 });
    assert.deepEqual(spotBeside(from, 220, 10, null, [from, at(105), at(135), at(75)]), { x: 360, y: 160 });
  });

  it('counts boxes closer than 12 as overlapping', () => {
    // A node 12 below the candidate's bottom does not block; 11 below does.
    assert.deepEqual(spotBeside(from, 220, 90, null, [from, blocker('n', 100 + 90 + 12)]), { x: 360, y: 100 });
    assert.notDeepEqual(spotBeside(from, 220, 90, null, [from, blocker('n', 100 + 90 + 11)]), { x: 360, y: 100 });
    // Same on the x axis: 12 to the right of the candidate is free.
    assert.deepEqual(spotBeside(from, 220, 90, null, [from, box('r', 360 + 220 + 12, 100, 50, 50)]), {
      x: 360,
      y: 100,
    });
  });

  it('finds the first gap in a crowded neighbourhood', () => {
    // Rows 30 high with 10-unit gaps from y −600 to 560: no gap fits 12 + 20 + 12. Above, the
    // tries end at −570; below, the first free row is 560 + 12 → the candidate at +480.
    const crowd = [];
    for (let y = -600; y < 560; y += 40) crowd.push(box(`c${y}`, 360, y, 220, 30));
    assert.deepEqual(spotBeside(from, 220, 20, null, [from, ...crowd]), { x: 360, y: 580 });
  });

  it('does not dodge the excluded node, its own starting place', () => {
    const dragged = box('dragged', 360, 100, 220, 90);
    assert.deepEqual(spotBeside(from, 220, 90, 'dragged', [from, dragged]), { x: 360, y: 100 });
    assert.notDeepEqual(spotBeside(from, 220, 90, null, [from, dragged]), { x: 360, y: 100 });
  });

  it('gives up after 40 tries with the place under the column', () => {
    const wall = box('wall', 300, -2000, 600, 4000);
    assert.deepEqual(spotBeside(from, 220, 90, null, [from, wall]), { x: 360, y: 100 + 90 + 40 });
    // Candidate 40 (dy +600) is the last tried: free just there → found, not given up.
    const almost = [box('up', 300, -2000, 600, 2000 + 700 - 12), box('down', 300, 700 + 90 + 12, 600, 2000)];
    assert.deepEqual(spotBeside(from, 220, 90, null, [from, ...almost]), { x: 360, y: 700 });
  });
});

describe('width from text', () => {
  // 7 px per character at size 13, scaled with the size: enough to tell the formula apart.
  const measure = (text, size) => text.length * 7 * (size / 13);

  it('measures one collapsed line, adds 24 and stays within 160..320', () => {
    const cases = [
      ['', 13, 160],
      ['ab', 13, 160],
      ['x'.repeat(20), 13, 164],
      ['a  b\n\n c', 13, 160],
      // Leading and trailing runs are one space each, as measured.
      ['\n ' + 'x'.repeat(25) + ' \n ', 13, 213],
      ['x'.repeat(20), 26, 304],
      ['x'.repeat(43), 13, 320],
      ['x'.repeat(20), 'big', 164],
    ];
    for (const [text, size, want] of cases) assert.equal(widthForText(text, size, measure), want, JSON.stringify(text));
    const seen = [];
    widthForText('a \n\t b', 13, (t) => (seen.push(t), 0));
    assert.deepEqual(seen, ['a b']);
    assert.equal(
      widthForText('x'.repeat(41), 13, (t) => t.length * 3.5),
      168,
      'rounded: 143.5 + 24',
    );
  });
});

describe('fit to content', () => {
  const measure = (text) => text.length * 10;

  it('sizes the node on its text and its laid-out height', () => {
    const r = { id: 'a', x: 1, y: 2, w: 220, h: 90, text: 'x'.repeat(15), style: { fontSize: 13 } };
    const asked = [];
    fitToContent(r, { measure, contentHeight: (rec, w) => (asked.push([rec.id, w]), 50) });
    assert.deepEqual(asked, [['a', 190]]);
    assert.deepEqual([r.x, r.y, r.w, r.h], [1, 2, 190, 64]);
  });

  it('keeps at least 40 high and 176..336 wide', () => {
    const short = { id: 'a', x: 0, y: 0, w: 220, h: 90, text: '', style: {} };
    fitToContent(short, { measure, contentHeight: () => 10 });
    assert.deepEqual([short.w, short.h], [176, 40]);
    const long = { id: 'b', x: 0, y: 0, w: 220, h: 90, text: 'x'.repeat(500), style: { fontSize: 13 } };
    fitToContent(long, { measure, contentHeight: () => 400 });
    assert.deepEqual([long.w, long.h], [336, 414]);
  });

  it('leaves a record that is not on the board unchanged', () => {
    const r = { id: 'gone', x: 0, y: 0, w: 220, h: 90, text: 'hello', style: {} };
    fitToContent(r, { measure, contentHeight: () => null });
    assert.deepEqual([r.w, r.h], [220, 90]);
  });
});

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  CURVE_MIN,
  anchorPoint,
  boxOf,
  capPath,
  capsPath,
  discsPath,
  endDirection,
  ghostPath,
  isPlaced,
  nearestT,
  outwardDir,
  pathBetween,
  pointOnBorder,
  widerBox,
} from '../../src/app/canvas/edgepath.js';

const box = (x, y, w, h) => ({ x, y, w, h });
const near = (actual, expected, label) =>
  assert.ok(Math.abs(actual - expected) < 1e-9, `${label}: ${actual} ≠ ${expected}`);

describe('points on a node border', () => {
  it('walks the perimeter clockwise from the top-left corner', () => {
    const n = box(100, 50, 200, 100); // perimeter 600
    const cases = [
      [0, [100, 50]],
      [0.25, [250, 50]], // top, left to right
      [200 / 600, [300, 50]], // the top-right corner still counts as top
      [0.4, [300, 90]], // right, downwards
      [0.6, [240, 150]], // bottom, right to left
      [0.9, [100, 110]], // left, upwards
      [1, [100, 50.6]], // clamped to 0.999: just below the top-left corner
      [-0.5, [100, 50]],
    ];
    for (const [t, [x, y]] of cases) {
      const p = pointOnBorder(n, t);
      near(p.x, x, `x at t=${t}`);
      near(p.y, y, `y at t=${t}`);
    }
  });

  it('attaches an automatic end to the middle of the side facing the other node', () => {
    const n = box(0, 0, 100, 100);
    const cases = [
      ['right', box(300, 0, 100, 100), [100, 50]],
      ['left', box(-300, 0, 100, 100), [0, 50]],
      ['below', box(0, 300, 100, 100), [50, 100]],
      ['above', box(0, -300, 100, 100), [50, 0]],
      ['diagonal tie is horizontal', box(300, 300, 100, 100), [100, 50]],
      ['same centre takes the left side', box(25, 25, 50, 50), [0, 50]],
    ];
    for (const [label, other, [x, y]] of cases) assert.deepEqual(anchorPoint(n, other), { x, y }, label);
  });

  it('uses a placed anchor wherever the other node is, and ignores anchors that are not {t}', () => {
    const n = box(0, 0, 100, 100);
    const other = box(300, 0, 100, 100);
    assert.deepEqual(anchorPoint(n, other, { t: 0.125 }), { x: 50, y: 0 });
    assert.deepEqual(anchorPoint(n, other, { t: 0.625 }), { x: 50, y: 100 });
    for (const odd of [{ t: 'x' }, { t: NaN }, { t: null }, 0.5, 'top', {}]) {
      assert.equal(isPlaced(odd), false, JSON.stringify(odd));
      assert.deepEqual(anchorPoint(n, other, /** @type {any} */ (odd)), { x: 100, y: 50 }, JSON.stringify(odd));
    }
  });
});

describe('direction in which an end leaves', () => {
  it('follows the outward normal of the side holding a placed anchor', () => {
    const n = box(0, 0, 200, 100); // perimeter 600
    const cases = [
      [0, [0, -1]],
      [0.3, [0, -1]],
      [1 / 3, [1, 0]], // exactly on the top-right corner: the right side
      [0.4, [1, 0]],
      [0.6, [0, 1]],
      [0.9, [-1, 0]],
      [0.999, [-1, 0]],
    ];
    // The vector towards the other end must not matter for a placed anchor.
    for (const [t, [x, y]] of cases) assert.deepEqual(outwardDir(n, { t }, 50, 50), { x, y }, `t=${t}`);
  });

  it('follows the dominant axis of the vector when automatic, horizontal on a tie', () => {
    const n = box(0, 0, 100, 100);
    const cases = [
      [10, 0, [1, 0]],
      [-10, 3, [-1, 0]],
      [2, 10, [0, 1]],
      [2, -10, [0, -1]],
      [5, 5, [1, 0]],
      [-5, 5, [-1, 0]],
      [0, 0, [-1, 0]],
    ];
    for (const [dx, dy, [x, y]] of cases) assert.deepEqual(outwardDir(n, null, dx, dy), { x, y }, `(${dx}, ${dy})`);
  });
});

describe('curve between two nodes', () => {
  it('caps the control arms at CURVE_MIN below and at half the span above', () => {
    assert.equal(CURVE_MIN, 45);
    const a = box(0, 0, 100, 100);
    const cases = [
      // Two default nodes 40 apart (as spotBeside places them): span 40, arm 20, not 45.
      ['40 apart', box(0, 0, 220, 90), box(260, 0, 220, 90), 'M220 45 C240 45 240 45 260 45'],
      ['span 100 gives 45', a, box(200, 0, 100, 100), 'M100 50 C145 50 155 50 200 50'],
      ['span 300 gives 100', a, box(400, 0, 100, 100), 'M100 50 C200 50 300 50 400 50'],
      ['vertical, span 300', a, box(0, 400, 100, 100), 'M50 100 C50 200 50 300 50 400'],
      ['leftwards', box(400, 0, 100, 100), a, 'M400 50 C300 50 200 50 100 50'],
      ['same box twice: left middles, span 0, arm 0', a, box(0, 0, 100, 100), 'M0 50 C0 50 0 50 0 50'],
      ['same centre, smaller box: span 25, arm 12.5', a, box(25, 25, 50, 50), 'M0 50 C12.5 50 12.5 50 25 50'],
    ];
    for (const [label, from, to, d] of cases) assert.equal(pathBetween(from, to).d, d, label);
  });

  it('leaves a side along the other axis when diagonal neighbours make them differ', () => {
    // Centres: mostly horizontal, so the anchors are the right and left middles; the anchors
    // themselves are mostly vertical apart, so the curve leaves downwards and arrives from above.
    const p = pathBetween(box(0, 0, 200, 50), box(220, 100, 200, 50));
    assert.deepEqual(
      [p.p1, p.c1, p.c2, p.p2],
      [
        { x: 200, y: 25 },
        { x: 200, y: 70 },
        { x: 220, y: 80 },
        { x: 220, y: 125 },
      ],
    );
  });

  it('starts a placed anchor at its point and leaves along its side, not towards the other node', () => {
    const a = box(0, 0, 100, 100);
    const b = box(200, 0, 100, 100);
    const top = pathBetween(a, b, { t: 0 });
    assert.deepEqual(top.p1, { x: 0, y: 0 });
    const k = Math.hypot(200, 50) / 3; // span from (0, 0) to (200, 50), above CURVE_MIN
    assert.deepEqual(top.c1, { x: 0, y: Math.round(-k * 10) / 10 });
    assert.deepEqual(top.c2, { x: Math.round((200 - k) * 10) / 10, y: 50 });

    const left = pathBetween(a, b, { t: 0.999 });
    assert.deepEqual(left.p1, { x: 0, y: 0.4 });
    assert.ok(left.c1.x < 0 && left.c1.y === 0.4, `leaves leftwards: ${JSON.stringify(left.c1)}`);

    // A placed `to` end on the far side still arrives along that side's normal.
    const back = pathBetween(a, b, null, { t: 0.375 }); // right side middle of b
    assert.deepEqual(back.p2, { x: 300, y: 50 });
    assert.ok(back.c2.x > 300 && back.c2.y === 50);
  });

  it('rounds every coordinate to one decimal', () => {
    const p = pathBetween(box(0.04, 0, 100, 33.3333), box(200.123, 17.777, 100, 33.3333), { t: 0.1234 });
    for (const num of p.d.match(/-?[\d.]+/g)) assert.match(num, /^-?\d+(\.\d)?$/, p.d);
    assert.deepEqual(p.p2, { x: 200.1, y: 34.4 });
  });
});

describe('the box an edge is kept for', () => {
  const inside = (inner, outer) =>
    inner.x >= outer.x &&
    inner.y >= outer.y &&
    inner.x + inner.w <= outer.x + outer.w &&
    inner.y + inner.h <= outer.y + outer.h;

  it('holds the curve and its control points, grown by what is drawn around the line', () => {
    const p = (x, y) => ({ x, y });
    const cases = [
      ['straight, rightwards', { p1: p(0, 0), c1: p(10, 0), c2: p(20, 0), p2: p(30, 0) }, 0, box(0, 0, 30, 0)],
      [
        'a control point beyond the ends',
        { p1: p(0, 0), c1: p(0, -50), c2: p(30, 80), p2: p(30, 0) },
        0,
        box(0, -50, 30, 130),
      ],
      ['leftwards and grown', { p1: p(30, 10), c1: p(20, 10), c2: p(10, 10), p2: p(0, 10) }, 8, box(-8, 2, 46, 16)],
    ];
    for (const [label, curve, reach, want] of cases) assert.deepEqual(boxOf(curve, reach), want, label);
  });

  it('is known without the curve, and surely holds any curve between the two nodes', () => {
    // Without the curve: the nodes' union grown by half its diagonal and the reach.
    assert.deepEqual(widerBox(box(0, 0, 30, 40), box(0, 0, 30, 40), 8), box(-33, -33, 96, 106));
    const pairs = [
      [box(0, 0, 220, 90), box(260, 0, 220, 90)],
      [box(0, 0, 100, 100), box(400, 400, 100, 100)],
      [box(400, -300, 50, 200), box(0, 0, 220, 90)],
      [box(0, 0, 100, 100), box(25, 25, 50, 50)],
      [box(0, 0, 10, 10), box(2000, 5, 10, 10)],
    ];
    const anchors = [null, { t: 0 }, { t: 0.2 }, { t: 0.4 }, { t: 0.6 }, { t: 0.9 }, { t: 0.999 }];
    for (const [a, b] of pairs) {
      const wide = widerBox(a, b, 8);
      for (const from of anchors) {
        for (const to of anchors) {
          const curve = pathBetween(a, b, from, to);
          assert.ok(inside(boxOf(curve, 8), wide), `${JSON.stringify([a, b, from, to])}: ${curve.d}`);
        }
      }
    }
  });
});

describe('nearest perimeter position of a point', () => {
  it('projects onto the closest side, also from outside, ties in the order top, right, bottom, left', () => {
    const n = box(10, 20, 200, 100); // perimeter 600
    const cases = [
      ['above the top', [60, -10], 50 / 600],
      ['inside, near the top', [110, 30], 100 / 600],
      ['right of the box', [260, 70], 250 / 600],
      ['below', [60, 150], 450 / 600],
      ['left of the box', [-10, 60], 560 / 600],
      ['outside the top-left corner: top wins the tie', [0, 10], 0],
      ['centre of the box: top wins', [110, 70], 100 / 600],
      ['outside the top-right corner: top wins', [230, 0], 200 / 600],
      ['just below the corner on the left', [5, 21], 599 / 600],
      ['clamped to 0.999', [5, 20.1], 0.999],
    ];
    for (const [label, [x, y], t] of cases) near(nearestT(n, { x, y }), t, label);
  });

  it('gives a position whose border point is the projection', () => {
    const n = box(0, 0, 200, 100);
    for (const [x, y] of [
      [80, -40],
      [250, 30],
      [120, 180],
      [-60, 70],
    ]) {
      const p = pointOnBorder(n, nearestT(n, { x, y }));
      const onSide = p.x === 0 || p.x === 200 || p.y === 0 || p.y === 100;
      assert.ok(onSide, `(${x}, ${y}) → ${JSON.stringify(p)}`);
      assert.ok(
        Math.abs(p.x - Math.min(200, Math.max(0, x))) < 1e-9 && Math.abs(p.y - Math.min(100, Math.max(0, y))) < 1e-9,
      );
    }
  });

  it('answers 0 for a box without a perimeter', () => {
    assert.equal(nearestT(box(5, 5, 0, 0), { x: 50, y: 50 }), 0);
  });
});

describe('ghost of a connection', () => {
  it('starts at the middle of the side facing the pointer', () => {
    const n = box(0, 0, 100, 100);
    const cases = [
      ['up and left, further up than left: top', [20, -200], 'M50 0 L20 -200'],
      ['right', [300, 60], 'M100 50 L300 60'],
      ['below', [40, 400.04], 'M50 100 L40 400'],
      ['left', [-300, 80], 'M0 50 L-300 80'],
      ['diagonal tie: right', [150, 150], 'M100 50 L150 150'],
    ];
    for (const [label, [x, y], d] of cases) assert.equal(ghostPath(n, x, y).d, d, label);
  });
});

describe('end caps', () => {
  it('draws each cap in line widths, turned along the direction out of the curve', () => {
    const right = { x: 1, y: 0 };
    const down = { x: 0, y: 1 };
    const cases = [
      [
        'arrow, width 2: tip on the end, 10 long, 10 wide',
        'arrow',
        { x: 400, y: 90 },
        right,
        2,
        'M400 90L390 95L390 85Z',
      ],
      ['arrow downwards, width 1', 'arrow', { x: 50, y: 400 }, down, 1, 'M50 400L47.5 395L52.5 395Z'],
      [
        'disc 3.2 widths across, centred',
        'circle',
        { x: 400, y: 90 },
        right,
        2,
        'M396.8 90a3.2 3.2 0 1 1 6.4 0a3.2 3.2 0 1 1 -6.4 0Z',
      ],
      [
        'square of side 2.88 widths, centred',
        'square',
        { x: 400, y: 90 },
        right,
        2,
        'M402.88 92.88L397.12 92.88L397.12 87.12L402.88 87.12Z',
      ],
      [
        'square turned 45°',
        'square',
        { x: 0, y: 0 },
        { x: Math.SQRT1_2, y: Math.SQRT1_2 },
        1,
        'M0 2.04L-2.04 0L0 -2.04L2.04 0Z',
      ],
      ['none', 'none', { x: 0, y: 0 }, right, 2, ''],
      ['unknown', 'diamond', { x: 0, y: 0 }, right, 2, ''],
    ];
    for (const [label, cap, tip, dir, width, d] of cases) assert.equal(capPath(cap, tip, dir, width), d, label);
  });

  it('runs every shape clockwise, so overlapping caps in one path never cancel', () => {
    // Signed area of the corner polygon (y downwards: positive is clockwise on screen).
    const area = (d) => {
      const pts = [...d.matchAll(/[ML](-?[\d.]+) (-?[\d.]+)/g)].map((m) => [+m[1], +m[2]]);
      return pts.reduce((sum, [x, y], i) => {
        const [nx, ny] = pts[(i + 1) % pts.length];
        return sum + (x * ny - nx * y);
      }, 0);
    };
    for (const dir of [
      { x: 1, y: 0 },
      { x: 0, y: -1 },
      { x: -0.6, y: 0.8 },
    ]) {
      assert.ok(area(capPath('arrow', { x: 10, y: 10 }, dir, 2)) > 0, `arrow ${JSON.stringify(dir)}`);
      assert.ok(area(capPath('square', { x: 10, y: 10 }, dir, 2)) > 0, `square ${JSON.stringify(dir)}`);
    }
    assert.match(capPath('circle', { x: 0, y: 0 }, { x: 1, y: 0 }, 1), /a1.6 1.6 0 1 1 /);
  });

  it('turns the start cap back into the from node', () => {
    const curve = pathBetween(box(0, 40, 220, 100), box(400, 40, 220, 100)); // from (220, 90) to (400, 90)
    assert.equal(capsPath(curve, 'arrow', 'arrow', 2), 'M220 90L230 85L230 95Z' + 'M400 90L390 95L390 85Z');
    assert.equal(capsPath(curve, 'none', 'none', 2), '');
  });

  it('takes the direction from the next distinct point when a control point sits on the end', () => {
    const p = { x: 0, y: 50 };
    assert.deepEqual(endDirection(p, { x: 0, y: 50 }, { x: 0, y: 50 }, { x: 30, y: 90 }), { x: -0.6, y: -0.8 });
    assert.deepEqual(endDirection(p, p, p, p), { x: 1, y: 0 });
  });

  it('draws both handle discs in one path', () => {
    assert.equal(
      discsPath({ x: 220, y: 45 }, { x: 260.5, y: 45 }, 6),
      'M214 45a6 6 0 1 0 12 0a6 6 0 1 0 -12 0Z' + 'M254.5 45a6 6 0 1 0 12 0a6 6 0 1 0 -12 0Z',
    );
  });
});

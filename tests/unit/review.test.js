import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

// Local days are what the schedule counts: pin a zone with a daylight-saving change.
process.env.TZ = 'Europe/Rome';
const { dayStart, grade, isDue, readReview, walkOrder, progressLabel } = await import('../../src/app/review.js');

const at = (y, m, d, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe('schedule', () => {
  const now = at(2026, 12, 14, 15);

  it('should move a known node up one box and bring it back after that box’s days', () => {
    const cases = [
      ['never graded', undefined, 2, at(2026, 12, 16, 0)],
      ['box 1', { box: 1, due: now, last: 0 }, 2, at(2026, 12, 16, 0)],
      ['box 2', { box: 2, due: now, last: 0 }, 3, at(2026, 12, 18, 0)],
      ['box 3', { box: 3, due: now, last: 0 }, 4, at(2026, 12, 22, 0)],
      ['box 4', { box: 4, due: now, last: 0 }, 5, at(2026, 12, 30, 0)],
      ['box 5 stays', { box: 5, due: now, last: 0 }, 5, at(2026, 12, 30, 0)],
    ];
    for (const [name, before, box, due] of cases) {
      assert.deepEqual(grade(before, true, now), { box, due, last: now }, name);
    }
  });

  it('should put a node to review back in box 1, due tomorrow', () => {
    for (const box of [1, 3, 5]) {
      assert.deepEqual(grade({ box, due: now, last: 0 }, false, now), { box: 1, due: at(2026, 12, 15, 0), last: now });
    }
  });

  it('should count local days, across midnight and a daylight-saving change', () => {
    assert.equal(grade(undefined, false, at(2026, 3, 28, 23, 59)).due, at(2026, 3, 29, 0));
    assert.equal(grade(undefined, false, at(2026, 3, 29, 0, 1)).due, at(2026, 3, 30, 0));
    // 29 March has 23 hours here: a day is a calendar day, not 24 hours.
    assert.equal(dayStart(at(2026, 3, 28, 10), 2), at(2026, 3, 30, 0));
    const graded = grade(undefined, false, at(2026, 3, 28, 22));
    assert.equal(isDue(graded, at(2026, 3, 28, 23, 59)), false);
    assert.equal(isDue(graded, at(2026, 3, 29, 0, 0)), true);
  });

  it('should keep a missed review due and count its next interval from the day it is graded', () => {
    const missed = { box: 3, due: at(2026, 12, 1, 0), last: at(2026, 11, 27) };
    assert.equal(isDue(missed, now), true);
    assert.equal(grade(missed, true, now).due, at(2026, 12, 22, 0));
  });

  it('should treat a member grading could not have written as never graded', () => {
    const cases = [
      ['not an object', 'box 3'],
      ['a list', [3]],
      ['box 0', { box: 0, due: now }],
      ['box 6', { box: 6, due: now }],
      ['box 2.5', { box: 2.5, due: now }],
      ['due as text', { box: 2, due: '2026-12-14' }],
      ['due infinite', { box: 2, due: Infinity }],
      ['due far in the future', { box: 2, due: at(2027, 6, 1) }],
    ];
    for (const [name, review] of cases) {
      assert.equal(readReview(review, now), null, name);
      assert.equal(isDue(review, now), false, name);
      assert.equal(grade(review, true, now).box, 2, name);
    }
  });
});

describe('walk order', () => {
  const n = (id, x, y) => ({ id, x, y });
  const e = (from, to) => ({ from, to });

  it('should follow the flowchart: chains breadth first, groups, then the rest by position', () => {
    const cases = [
      [
        'one chain from its head',
        [n('c', 0, 200), n('a', 0, 0), n('b', 0, 100)],
        [e('a', 'b'), e('b', 'c')],
        [],
        'abc',
      ],
      [
        'branches breadth first, edges in file order',
        [n('a', 0, 0), n('b', 0, 100), n('c', 200, 100), n('d', 0, 200)],
        [e('a', 'c'), e('a', 'b'), e('b', 'd')],
        [],
        'acbd',
      ],
      [
        'two chains, the upper head first',
        [n('x', 500, 0), n('y', 500, 100), n('a', 0, 50), n('b', 0, 150)],
        [e('a', 'b'), e('x', 'y')],
        [],
        'xyab',
      ],
      [
        'a loop with no head starts top-left and never loops',
        [n('b', 100, 0), n('a', 0, 0), n('c', 50, 100)],
        [e('a', 'b'), e('b', 'c'), e('c', 'a')],
        [],
        'abc',
      ],
      [
        'a head feeding into a loop',
        [n('h', 0, 0), n('a', 0, 100), n('b', 0, 200)],
        [e('h', 'a'), e('a', 'b'), e('b', 'a')],
        [],
        'hab',
      ],
      [
        'groups after chains, then loose nodes top to bottom, left to right',
        [
          n('l2', 300, 500),
          n('g2', 50, 300),
          n('a', 0, 0),
          n('l1', 0, 500),
          n('g1', 0, 300),
          n('b', 0, 100),
          n('h', 0, 400),
        ],
        [e('a', 'b')],
        [{ nodeIds: ['h', 'missing'] }, { nodeIds: ['g2', 'g1', 'a'] }],
        ['a', 'b', 'h', 'g1', 'g2', 'l1', 'l2'],
      ],
      [
        'edges leaving the scope are not followed',
        [n('a', 0, 100), n('b', 0, 0)],
        [e('a', 'zz'), e('zz', 'b'), e('a', 'a')],
        [],
        'ba',
      ],
    ];
    for (const [name, nodes, edges, groups, expected] of cases) {
      assert.deepEqual(walkOrder({ nodes, edges, groups }), [...expected], name);
    }
  });

  it('should walk a long cycle of 5,000 nodes once each', () => {
    const nodes = Array.from({ length: 5000 }, (_, i) => n(`n${i}`, i, 0));
    const edges = nodes.map((node, i) => e(node.id, nodes[(i + 1) % nodes.length].id));
    const order = walkOrder({ nodes, edges });
    assert.equal(order.length, 5000);
    assert.equal(new Set(order).size, 5000);
    assert.equal(order[0], 'n0');
  });

  it('should label the progress', () => {
    assert.equal(progressLabel(12, 40, 9), '12 / 40 · 9 sapute');
  });
});

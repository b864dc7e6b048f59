// The overview's rules (which groups and chain heads get a label, titles, placement, the
// coalesced redraw) and the marquee's box arithmetic.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  BACKSTOP_MS,
  chainHeads,
  coalesce,
  cutTitle,
  isOverview,
  overviewLabels,
  placeLabel,
  tintOf,
} from '../../src/app/canvas/overviewrules.js';
import { marqueeSelection, screenBox, takenIds, worldBox } from '../../src/app/canvas/marqueebox.js';

const node = (id, x, y, text = id, w = 100, h = 50) => ({ id, x, y, w, h, text });
const edge = (from, to) => ({ id: `${from}>${to}`, from, to });
const ids = (records) => records.map((r) => r.id);

describe('overview mode', () => {
  it('holds strictly below 0.55', () => {
    assert.equal(isOverview(0.55), false);
    assert.equal(isOverview(0.54), true);
    assert.equal(isOverview(0.2), true);
  });

  it('places a label 17 screen px high, its first line just above the middle of its box', () => {
    for (const zoom of [0.2, 0.4, 0.54]) {
      const p = placeLabel({ x: 10, y: 100, w: 300, h: 60 }, zoom);
      assert.ok(Math.abs(p.fontSize * zoom - 17) < 1e-9, `font at ${zoom}`);
      assert.equal(p.top, 130 - 17 / zoom);
      assert.deepEqual([p.left, p.width], [10, 300]);
    }
  });
});

describe('chain heads', () => {
  const none = new Set();
  const cases = [
    {
      name: 'a chain: only its first node',
      nodes: [node('b', 300, 0), node('a', 0, 0), node('c', 600, 0)],
      edges: [edge('a', 'b'), edge('b', 'c')],
      heads: ['a'],
    },
    {
      name: 'a ring alone: the node with the smallest x + y',
      nodes: [node('a', 500, 0), node('b', 100, 200), node('c', 300, 300)],
      edges: [edge('a', 'b'), edge('b', 'c'), edge('c', 'a')],
      heads: ['b'],
    },
    {
      name: 'a ring on a tie of x + y: the earliest',
      nodes: [node('a', 200, 0), node('b', 0, 200)],
      edges: [edge('a', 'b'), edge('b', 'a')],
      heads: ['a'],
    },
    {
      name: 'a ring beside a chain: the chain head only, the ring gets none',
      nodes: [node('r1', -500, -500), node('r2', -300, -500), node('c1', 0, 0), node('c2', 300, 0)],
      edges: [edge('r1', 'r2'), edge('r2', 'r1'), edge('c1', 'c2')],
      heads: ['c1'],
    },
    {
      name: 'an edge from a grouped node makes a free node no root',
      nodes: [node('g', 0, 0), node('f', 300, 0), node('lone', 600, 0)],
      edges: [edge('g', 'f')],
      grouped: new Set(['g']),
      heads: ['lone'],
    },
    {
      name: 'an edge from a node that is not on the board still counts',
      nodes: [node('a', 0, 0), node('b', 300, 0)],
      edges: [edge('ghost', 'b')],
      heads: ['a'],
    },
    {
      name: 'several roots, in node order; unconnected nodes are roots',
      nodes: [node('z', 900, 900), node('y', 0, 0), node('x', 300, 0)],
      edges: [edge('y', 'x')],
      heads: ['z', 'y'],
    },
    { name: 'no free nodes', nodes: [node('g', 0, 0)], edges: [], grouped: new Set(['g']), heads: [] },
  ];
  for (const c of cases) {
    it(c.name, () => assert.deepEqual(ids(chainHeads(c.nodes, c.edges, c.grouped ?? none)), c.heads));
  }
});

describe('titles', () => {
  const cases = [
    ['the first line', 'Cellula\nmembrana', 'Cellula'],
    ['blank lines skipped, trimmed', '\n   \n\t  Mitosi  \nfasi', 'Mitosi'],
    ['Windows line ends', '\r\n\r\nMeiosi\r\n', 'Meiosi'],
    ['an empty text', '', null],
    ['only blanks', ' \n \t\n', null],
    ['not a text', undefined, null],
    ['exactly 42 characters kept', 'x'.repeat(42), 'x'.repeat(42)],
    ['43 characters cut', 'x'.repeat(43), `${'x'.repeat(41)}…`],
    ['50 characters: 41 and "…"', 'a'.repeat(50), `${'a'.repeat(41)}…`],
    ['characters, not code units', '😀'.repeat(45), `${'😀'.repeat(41)}…`],
  ];
  for (const [name, text, want] of cases) {
    it(name, () => assert.equal(cutTitle(text), want));
  }
});

describe('labels', () => {
  it('groups first in their order, then titled free roots; a group with no member on the board gets none', () => {
    const nodes = [
      node('a', 0, 0, 'A'),
      node('b', 200, 100, 'B', 100, 60),
      node('c', 1000, 0, '\n\nCapitolo due'),
      node('d', 1300, 0, 'dopo'),
      node('e', 2000, 0, '   '),
    ];
    const edges = [edge('c', 'd'), edge('a', 'd')];
    const groups = [
      { id: 'g1', name: 'Vuoto', nodeIds: ['gone'], color: '91,141,217' },
      { id: 'g2', name: 'Primo', nodeIds: ['b', 'a', 'gone', 'a'], color: 'red' },
    ];
    const want = [
      { text: 'Primo', box: { x: 0, y: 0, w: 300, h: 160 }, kind: 'group', tint: '120,120,120' },
      { text: 'Capitolo due', box: { x: 1000, y: 0, w: 100, h: 50 }, kind: 'node' },
    ];
    assert.deepEqual(overviewLabels(nodes, edges, groups), want);
    const index = new Map(nodes.map((n) => [n.id, n]));
    assert.deepEqual(
      overviewLabels(nodes, edges, groups, (id) => index.get(id) ?? null),
      want,
      "the board's index",
    );
  });

  it('takes odd records as drawn: missing geometry, a group with no member list', () => {
    const nodes = [{ id: 'n', text: 'Senza misure' }];
    const labels = overviewLabels(nodes, [null], [{ id: 'g', name: 'Rotto', nodeIds: 'n' }]);
    assert.deepEqual(labels, [{ text: 'Senza misure', box: { x: 0, y: 0, w: 220, h: 90 }, kind: 'node' }]);
  });

  it('tints: three numbers from 0 to 255, anything else grey', () => {
    const cases = [
      ['200,169,110', '200,169,110'],
      [' 1, 2 ,3 ', '1,2,3'],
      ['256,0,0', '120,120,120'],
      ['1,2', '120,120,120'],
      ['1.5,2,3', '120,120,120'],
      ['0,0,0);background:url(x', '120,120,120'],
      [null, '120,120,120'],
    ];
    for (const [color, want] of cases) assert.equal(tintOf(color), want, String(color));
  });
});

describe('coalesced redraw', () => {
  function fakeTimers() {
    const t = { frames: new Map(), timers: new Map(), next: 1 };
    t.requestFrame = (cb) => (t.frames.set(t.next, cb), t.next++);
    t.cancelFrame = (id) => t.frames.delete(id);
    t.setTimer = (cb, ms) => (t.timers.set(t.next, { cb, ms }), t.next++);
    t.clearTimer = (id) => t.timers.delete(id);
    t.frame = () => [...t.frames.values()].forEach((cb) => cb());
    t.elapse = () => [...t.timers.values()].forEach(({ cb }) => cb());
    return t;
  }

  it('a hundred requests within a frame draw once, and the backstop is cancelled', () => {
    const t = fakeTimers();
    let draws = 0;
    const r = coalesce(() => draws++, t);
    for (let i = 0; i < 100; i++) r.request();
    assert.equal(t.frames.size, 1);
    t.frame();
    assert.equal(draws, 1);
    assert.equal(t.timers.size, 0, 'the backstop went with the frame');
    t.elapse();
    assert.equal(draws, 1);
    r.request();
    assert.equal(r.pending(), true, 'a new request after the draw waits again');
  });

  it('with no frames (a hidden window) the backstop draws after 100 ms and cancels the frame', () => {
    const t = fakeTimers();
    let draws = 0;
    const r = coalesce(() => draws++, t);
    r.request();
    assert.equal([...t.timers.values()][0].ms, BACKSTOP_MS);
    t.elapse();
    assert.equal(draws, 1);
    assert.equal(t.frames.size, 0);
  });

  it('a cancelled request draws nothing', () => {
    const t = fakeTimers();
    let draws = 0;
    const r = coalesce(() => draws++, t);
    r.request();
    r.cancel();
    t.frame();
    t.elapse();
    assert.equal(draws, 0);
    assert.equal(r.pending(), false);
  });
});

describe('marquee box', () => {
  it('spans the two points whichever way it is pulled', () => {
    assert.deepEqual(screenBox({ x: 50, y: 80 }, { x: 10, y: 100 }), { left: 10, top: 80, width: 40, height: 20 });
    assert.deepEqual(worldBox({ x: 5, y: -3 }, { x: -7, y: 9 }), { x1: -7, y1: -3, x2: 5, y2: 9 });
  });

  it('takes what it overlaps, not what it only touches, by the record box', () => {
    const box = { x1: 0, y1: 0, x2: 100, y2: 100 };
    const cases = [
      ['inside', node('n', 10, 10, '', 20, 20), true],
      ['grazed at a corner', node('n', 99, 99, '', 50, 50), true],
      ['containing the box', node('n', -10, -10, '', 500, 500), true],
      ['left side on the right side', node('n', 100, 10, '', 50, 50), false],
      ['right side on the left side', node('n', -50, 10, '', 50, 50), false],
      ['top side on the bottom side', node('n', 10, 100, '', 50, 50), false],
      ['bottom side on the top side', node('n', 10, -50, '', 50, 50), false],
      // A view may be drawn taller than h: only the record counts.
      ['below a short record', node('n', 10, -80, '', 50, 70), false],
    ];
    for (const [name, record, taken] of cases) {
      assert.deepEqual(takenIds([record], box), taken ? ['n'] : [], name);
    }
  });

  it('only adds to the base selection, each id once', () => {
    assert.deepEqual(marqueeSelection(['a', 'b'], ['b', 'c']), ['a', 'b', 'c']);
    assert.deepEqual(marqueeSelection(['a'], []), ['a']);
  });
});

import { describe, it, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createHistory } from '../../src/app/history.js';
import { createUndoPoints, UNDO_DELAY_MS } from '../../src/app/main/undopoints.js';
import { copyData, createSnapshotter, planRestore, sameData } from '../../src/app/main/snapshots.js';
import { settle } from './helpers/settle.js';

/**
 * A board of one number, its undo points and what they told the user. `value` is what the
 * board shows; a restore puts the state back.
 */
function rig({ restore } = {}) {
  const board = { value: 0, open: true, said: [], failed: [], updates: 0, restores: [] };
  const points = createUndoPoints({
    history: createHistory(),
    take: () => board.value,
    restore:
      restore ??
      (async (state) => {
        board.restores.push(state);
        board.value = state;
      }),
    isOpen: () => board.open,
    onUpdate: () => board.updates++,
    say: (m) => board.said.push(m),
    onFailure: (err) => board.failed.push(err.message),
    timers: globalThis,
  });
  points.reset(0);
  /** A change of the board, reported as a view reports it. */
  board.change = (v) => {
    board.value = v;
    points.pushHistory();
  };
  return { board, points };
}

async function advance(ms) {
  mock.timers.tick(ms);
  await settle();
}

describe('undo points', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout'] }));
  afterEach(() => mock.timers.reset());

  it('takes one point 250 ms after the last of changes that come close together', async () => {
    const { board, points } = rig();
    board.change(1);
    await advance(100);
    board.change(2);
    await advance(UNDO_DELAY_MS - 1);
    assert.equal(points.pending(), true);
    await advance(1);
    assert.equal(points.pending(), false);
    await points.undo();
    assert.equal(board.value, 0, 'the two changes are one step');
    await points.undo();
    assert.deepEqual(board.said, ['Niente da annullare']);
  });

  it('an undo right after a change undoes exactly that change, and redo brings it back', async () => {
    const { board, points } = rig();
    board.change(1);
    await advance(UNDO_DELAY_MS);
    board.change(2);
    await advance(100); // the point of 2 is still waiting
    assert.equal(points.canUndo(), true);
    await points.undo();
    assert.equal(board.value, 1);
    await points.redo();
    assert.equal(board.value, 2);
    await points.redo();
    assert.deepEqual(board.said, ['Niente da ripetere']);
    await advance(1000);
    await points.undo();
    await points.undo();
    assert.equal(board.value, 0);
  });

  it('a change after an undo leaves nothing to redo, also while its point waits', async () => {
    const { board, points } = rig();
    board.change(1);
    await advance(UNDO_DELAY_MS);
    await points.undo();
    assert.equal(points.canRedo(), true);
    board.change(5);
    assert.equal(points.canRedo(), false);
    await points.redo();
    assert.equal(board.value, 5);
    assert.deepEqual(board.said, ['Niente da ripetere']);
    await points.undo();
    assert.equal(board.value, 0);
  });

  it('takes no point without a project, nor for the changes a restore makes', async () => {
    const { board, points } = rig({
      restore: async (state) => {
        board.value = state;
        points.pushHistory(); // the views report the rebuilt board
      },
    });
    board.change(1);
    await advance(UNDO_DELAY_MS);
    await points.undo();
    await advance(1000);
    assert.equal(points.canRedo(), true, 'the restore recorded nothing over the redo state');
    board.open = false;
    board.change(9);
    await advance(1000);
    assert.equal(points.pending(), false);
    await points.undo();
    assert.deepEqual(board.said, [], 'undo does nothing without a project');
  });

  it('two quick undos land two steps back, restoring one after the other', async () => {
    const order = [];
    const { board, points } = rig({
      restore: async (state) => {
        order.push(`start ${state}`);
        await new Promise((r) => setTimeout(r, 50));
        board.value = state;
        order.push(`end ${state}`);
      },
    });
    for (const v of [1, 2]) {
      board.change(v);
      await advance(UNDO_DELAY_MS);
    }
    const a = points.undo();
    const b = points.undo();
    assert.equal(points.isRestoring(), true);
    await advance(0);
    await advance(50);
    await advance(50);
    await Promise.all([a, b]);
    assert.deepEqual(order, ['start 1', 'end 1', 'start 0', 'end 0']);
    assert.equal(board.value, 0);
    assert.equal(points.isRestoring(), false);
  });

  it('a failing restore is reported once, ends, and updates the buttons', async () => {
    const { board, points } = rig({ restore: async () => Promise.reject(new Error('disco pieno')) });
    board.change(1);
    await advance(UNDO_DELAY_MS);
    const before = board.updates;
    await points.undo();
    assert.equal(points.isRestoring(), false);
    assert.ok(board.updates > before);
    assert.deepEqual(board.said, []);
    assert.deepEqual(board.failed, ['disco pieno']);
    // The queue goes on: the next step is not stuck behind the failed one.
    await points.redo();
    assert.equal(points.isRestoring(), false);
  });
});

const node = (id, x, extra = {}) => ({ id, x, y: 0, style: { bg: 'var(--bg3)' }, ...extra });

describe('board snapshots', () => {
  it('are deep copies that later edits cannot reach', () => {
    const n = node('a', 1);
    const board = { nodes: [n], edges: [], groups: [{ id: 'g', nodeIds: ['a'] }] };
    const shot = createSnapshotter().take(board);
    n.x = 99;
    n.style.bg = 'red';
    board.groups[0].nodeIds.push('b');
    assert.deepEqual(shot.nodes.records[0], node('a', 1));
    assert.deepEqual(shot.groups.records[0], { id: 'g', nodeIds: ['a'] });
  });

  it('share the copy of unchanged records, and an unchanged id list, with the previous snapshot', () => {
    const snap = createSnapshotter();
    const board = { nodes: [node('a', 1), node('b', 2)], edges: [], groups: [] };
    const first = snap.take(board);
    board.nodes[1].x = 3;
    const second = snap.take(board);
    assert.equal(second.nodes.ids, first.nodes.ids);
    assert.equal(second.nodes.records[0], first.nodes.records[0]);
    assert.notEqual(second.nodes.records[1], first.nodes.records[1]);
    // A change deep inside a record, or a key added or taken away, is a change.
    for (const edit of [(r) => (r.style.bg = 'red'), (r) => (r.extra = undefined), (r) => delete r.style]) {
      const before = snap.take(board);
      edit(board.nodes[0]);
      const after = snap.take(board);
      assert.notEqual(after.nodes.records[0], before.nodes.records[0], String(edit));
      assert.deepEqual(after.nodes.records[0], board.nodes[0]);
    }
  });

  it('compare record data by value', () => {
    const cases = [
      [{ a: 1, b: [1, { c: 2 }] }, { b: [1, { c: 2 }], a: 1 }, true],
      [{ a: 1 }, { a: 1, b: undefined }, false],
      [{ a: [1, 2] }, { a: [2, 1] }, false],
      [{ a: [] }, { a: {} }, false],
      [{ a: null }, { a: {} }, false],
      [{ a: NaN }, { a: NaN }, true],
      [{ a: '1' }, { a: 1 }, false],
    ];
    for (const [a, b, same] of cases) {
      assert.equal(sameData(a, b), same, JSON.stringify([a, b]));
      assert.equal(sameData(b, a), same, JSON.stringify([b, a]));
    }
    const original = { a: { b: [1, { c: 2 }] } };
    const copy = copyData(original);
    assert.ok(sameData(copy, original) && copy.a !== original.a && copy.a.b[1] !== original.a.b[1]);
  });

  it('plan a restore that keeps unchanged records and patches in place when the order allows', () => {
    const snap = createSnapshotter();
    const a = node('a', 1);
    const b = node('b', 2);
    const c = node('c', 3);
    const cases = [
      // [name, board before, snapshot board, expected plan summary]
      [
        'a move changes one record',
        [a, b],
        [a, { ...b, x: 7 }],
        { remove: [], changed: ['b'], added: [], before: [], inPlace: true, kept: ['a'] },
      ],
      [
        'undoing a creation removes it',
        [a, b, c],
        [a, b],
        { remove: ['c'], changed: [], added: [], before: [], inPlace: true, kept: ['a', 'b'] },
      ],
      [
        'a record coming back at the end goes on top',
        [a],
        [a, b],
        { remove: [], changed: [], added: ['b'], before: [null], inPlace: true, kept: ['a'] },
      ],
      [
        'records coming back in the middle go under the next one on the board',
        [c],
        [a, b, c, { ...a, id: 'd' }],
        { remove: [], changed: [], added: ['a', 'b', 'd'], before: ['c', 'c', null], inPlace: true, kept: ['c'] },
      ],
      [
        'another order needs a rebuild',
        [a, b],
        [b, a],
        { remove: [], changed: [], added: [], before: [], inPlace: false, kept: ['b', 'a'] },
      ],
      [
        'unknown fields are kept and compared',
        [a],
        [{ ...a, future: { z: 1 } }],
        { remove: [], changed: ['a'], added: [], before: [], inPlace: true, kept: [] },
      ],
    ];
    for (const [name, before, target, expected] of cases) {
      const snapshot = snap.take({ nodes: target.map((r) => structuredClone(r)), edges: [], groups: [] });
      const plan = planRestore({ nodes: before, edges: [], groups: [] }, snapshot).nodes;
      assert.deepEqual(
        {
          remove: plan.remove,
          changed: plan.changed.map((r) => r.id),
          added: plan.added.map((r) => r.id),
          before: plan.before,
          inPlace: plan.inPlace,
          kept: plan.records.filter((r) => before.includes(r)).map((r) => r.id),
        },
        expected,
        name,
      );
      assert.deepEqual(plan.records, target, `${name}: records`);
      for (const r of [...plan.changed, ...plan.added])
        assert.ok(!before.includes(r) && !target.includes(r), `${name}: new objects`);
    }
  });
});

// Undo snapshots that read again only the records the store names: every way the board changes a
// record, reported the way the board reports it, then the snapshot holds the board exactly, undo
// brings the earlier board back and redo the later one. A change the store is not told of would
// leave a snapshot with the old record, and its undo or redo would bring back the wrong board.
import { describe, it, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import * as store from '../../src/app/store.js';
import { onStored } from '../../src/app/store/children.js';
import { newProject } from '../../src/app/model.js';
import { createSnapshotter } from '../../src/app/main/snapshots.js';
import { createFakeHost } from './helpers/fake-host.js';
import { FakeStorage } from './helpers/fake-storage.js';

const KINDS = ['nodes', 'edges', 'groups'];
let stopListening = () => {};

beforeEach(() => {
  globalThis.tramelotHost = createFakeHost().bridge;
  globalThis.localStorage = new FakeStorage();
  localStorage.setItem('tramelot.projectsDir', '/home/studente/Progetti');
});
afterEach(() => {
  stopListening();
  store._resetForTests();
  delete globalThis.tramelotHost;
  delete globalThis.localStorage;
});

const node = (projectId, id, x, extra = {}) => ({
  id,
  projectId,
  x,
  y: 0,
  w: 220,
  h: 90,
  text: `nodo ${id}`,
  style: { bg: 'var(--bg3)', bold: false },
  ...extra,
});
const edge = (projectId, id, from, to) => ({
  id,
  projectId,
  from,
  to,
  style: { dash: 'solid', width: 2 },
  anchorFrom: null,
  anchorTo: null,
});

/**
 * A stored project on the board, its snapshots taken as the controller takes them (the store
 * tells the taker what it stores; groups are compared), and a snapshot of the board as it was loaded.
 */
async function rig() {
  const project = newProject('Biologia');
  await store.projects.add(project);
  const p = project.id;
  const board = {
    nodes: [
      node(p, 'a', 0),
      node(p, 'b', 300),
      node(p, 'c', 600),
      node(p, 'd', 900, { source: { docId: 'doc', page: 2, rects: [{ x: 1, y: 2, w: 3, h: 4 }] } }),
      { id: 'e', projectId: p, x: 1200, y: 0, text: 'senza stile' },
    ],
    edges: [edge(p, 'ab', 'a', 'b'), edge(p, 'bc', 'b', 'c'), edge(p, 'twin', 'c', 'd'), edge(p, 'twin', 'd', 'e')],
    groups: [{ id: 'g', projectId: p, name: 'Cellula', nodeIds: ['a', 'b'] }],
  };
  for (const kind of KINDS) for (const record of board[kind]) await store[kind].put(record);
  const snapshots = createSnapshotter({ marked: ['nodes', 'edges'] });
  stopListening = onStored((kind, id) => snapshots.mark(kind, id));
  snapshots.markAll();
  const first = snapshots.take(board);
  return { p, board, snapshots, first };
}

/** Board and store brought to a snapshot the way the controller's restore does it. */
async function restore(board, snapshot, snapshots) {
  const plan = snapshots.plan(board, snapshot);
  for (const kind of KINDS) {
    const part = plan[kind];
    for (const id of part.remove) await store[kind].remove(id);
    for (const record of [...part.changed, ...part.added]) await store[kind].put(record);
    board[kind] = part.records;
  }
}

const shown = (snapshot) => Object.fromEntries(KINDS.map((kind) => [kind, snapshot[kind].records]));
const copyOf = (board) => structuredClone(board);

/** A record changed in place and stored, as the views' hooks and the inspector do. */
const stored = (kind, record, change) => {
  change(record);
  store[kind].put(record);
};
const byId = (list, id) => list.find((r) => r.id === id);

const CHANGES = [
  ['a drag moves a node', (b) => stored('nodes', b.nodes[0], (r) => ((r.x += 30), (r.y -= 5)))],
  ['a resize', (b) => stored('nodes', b.nodes[1], (r) => ((r.w = 300), (r.h = 120)))],
  ['an edit of the text', (b) => stored('nodes', b.nodes[2], (r) => (r.text = 'mitocondrio'))],
  [
    'a style key from the inspector or a pasted style',
    (b) => stored('nodes', b.nodes[3], (r) => (r.style.bold = true)),
  ],
  ['a style on a record that had none', (b) => stored('nodes', b.nodes[4], (r) => (r.style = { bg: 'red' }))],
  ['a change deep inside the source', (b) => stored('nodes', b.nodes[3], (r) => (r.source.rects[0].w = 30))],
  ['a key taken away', (b) => stored('nodes', b.nodes[3], (r) => delete r.source)],
  ['a layout tool on three nodes', (b) => b.nodes.slice(0, 3).forEach((n) => stored('nodes', n, (r) => (r.y = 40)))],
  ['an anchor placed by its handle', (b) => stored('edges', b.edges[0], (r) => (r.anchorFrom = { t: 0.25 }))],
  ['an edge style', (b) => stored('edges', b.edges[1], (r) => (r.style.dash = 'dashed'))],
  ['an id changed in place, stored under the new one', (b) => stored('nodes', b.nodes[4], (r) => (r.id = 'e2'))],
  ['one of two edges under one id', (b) => stored('edges', b.edges[3], (r) => (r.style.width = 4))],
  [
    'a new node and its edge',
    (b, p) => {
      b.nodes.push(node(p, 'f', 1500));
      b.edges.push(edge(p, 'ef', 'e', 'f'));
      store.nodes.put(b.nodes.at(-1));
      store.edges.put(b.edges.at(-1));
    },
  ],
  [
    'a node deleted from the middle with its edges: the others move up',
    (b) => {
      for (const e of b.edges.filter((x) => x.from === 'b' || x.to === 'b')) store.edges.remove(e.id);
      b.edges = b.edges.filter((x) => x.from !== 'b' && x.to !== 'b');
      store.nodes.remove('b');
      b.nodes = b.nodes.filter((x) => x.id !== 'b');
    },
  ],
  // Reported by nothing: the snapshot must find these by itself.
  ['a view re-bound to a new object', (b) => (b.nodes[2] = { ...structuredClone(b.nodes[2]), x: 77 })],
  ['another drawing order', (b) => b.nodes.reverse()],
  ['the members of a group', (b) => byId(b.groups, 'g').nodeIds.push('c')],
];

describe('snapshots that read only what the store names', () => {
  for (const [name, change] of CHANGES) {
    it(`${name}: the snapshot is the board, undo and redo bring each board back`, async () => {
      const { p, board, snapshots, first } = await rig();
      const earlier = copyOf(board);
      await change(board, p);
      const later = copyOf(board);
      const second = snapshots.take(board);
      assert.deepEqual(shown(second), later, 'the snapshot holds the board');
      assert.deepEqual(
        second.nodes.ids,
        board.nodes.map((r) => r.id),
      );

      await restore(board, first, snapshots);
      assert.deepEqual(board, earlier, 'undo');
      await restore(board, second, snapshots);
      assert.deepEqual(board, later, 'redo');

      // The records the restores put back are told too: the next snapshots still follow.
      await restore(board, first, snapshots);
      stored('nodes', board.nodes[0], (r) => (r.text = 'dopo'));
      assert.deepEqual(shown(snapshots.take(board)), copyOf(board));
      assert.deepEqual(shown(snapshots.take(board)), copyOf(board), 'a snapshot with nothing changed');
    });
  }

  it('read no data of the records nothing named, and share their copies and the id list', async () => {
    const { board, snapshots } = await rig();
    let reads = 0;
    const counted = (record) =>
      new Proxy(record, {
        get(target, key) {
          if (key !== 'id') reads++;
          return target[key];
        },
      });
    board.nodes = board.nodes.map(counted);
    board.edges = board.edges.map(counted);
    snapshots.markAll();
    const before = snapshots.take(board);
    stored('nodes', board.nodes[1], (r) => (r.x = 5));
    reads = 0;
    const after = snapshots.take(board);
    assert.ok(reads > 0 && reads <= 40, `only the stored node is read (${reads} reads)`);
    assert.equal(after.nodes.ids, before.nodes.ids);
    assert.equal(after.edges.records[2], before.edges.records[2]);
    for (const i of [0, 2, 3, 4]) assert.equal(after.nodes.records[i], before.nodes.records[i]);
    assert.notEqual(after.nodes.records[1], before.nodes.records[1]);
    assert.equal(after.nodes.records[1].x, 5);
  });

  it('find a change nothing reported when the last snapshot is checked, a slice at a time', async () => {
    const { board, snapshots, first } = await rig();
    const odd = board.nodes[4];
    odd.text = 42; // in place, told to nobody
    board.edges[1].anchorTo = { t: 0.5 };
    let slices = 0;
    while (!snapshots.verify(2)) slices++;
    assert.equal(slices, 4, 'nine records, two per slice');
    const next = snapshots.take(board);
    assert.deepEqual(shown(next), copyOf(board));
    for (const i of [0, 1, 2, 3]) assert.equal(next.nodes.records[i], first.nodes.records[i]);
    assert.equal(snapshots.verify(100), true);
    assert.equal(snapshots.take(board).nodes.records[4], next.nodes.records[4], 'nothing left to find');
  });

  it('undo a change stored after the last snapshot (made while a restore ran)', async () => {
    const { board, snapshots, first } = await rig();
    const earlier = copyOf(board);
    stored('nodes', board.nodes[2], (r) => (r.x = 5));
    await restore(board, first, snapshots);
    assert.deepEqual(board, earlier);
  });

  it('compare every record after markAll: a board loaded again, or changed where nothing reports', async () => {
    const { board, snapshots, first } = await rig();
    board.nodes[0].x = 123; // in place, told to nobody
    snapshots.markAll();
    const next = snapshots.take(board);
    assert.equal(next.nodes.records[0].x, 123);
    assert.equal(next.nodes.records[1], first.nodes.records[1], 'unchanged records still share');
  });
});

describe('members left out of snapshots', () => {
  it('take no change for a review and plan no restore of it, while other edits still count', () => {
    const snaps = createSnapshotter({ marked: ['nodes', 'edges'], ignored: { nodes: ['review'] } });
    const node = { id: 'n1', text: 'a', x: 0 };
    const board = { nodes: [node], edges: [], groups: [] };
    const first = snaps.take(board);

    node.text = 'b';
    snaps.mark('nodes', 'n1');
    const edited = snaps.take(board);
    assert.notEqual(edited.nodes.records, first.nodes.records);

    node.review = { box: 2, due: 1, last: 0 };
    snaps.mark('nodes', 'n1');
    assert.equal(snaps.take(board).nodes.records, edited.nodes.records, 'grading is no undo point');
    assert.equal(snaps.verify(10), true);

    // Back to the edited board: nothing to restore although the review differs.
    const back = snaps.plan(board, edited);
    assert.deepEqual(back.nodes.changed, []);
    assert.equal(back.nodes.records[0], node);
    // Back past the edit: the text comes back (the live review is put on it by undo).
    assert.deepEqual(
      snaps.plan(board, first).nodes.changed.map((r) => r.text),
      ['a'],
    );
    // Nodes only: the same member on an edge is content.
    const edge = { id: 'e1', from: 'n1', to: 'n1', review: 1 };
    const withEdge = snaps.take({ ...board, edges: [edge] });
    edge.review = 2;
    snaps.mark('edges', 'e1');
    assert.notEqual(snaps.take({ ...board, edges: [edge] }).edges.records, withEdge.edges.records);
  });
});

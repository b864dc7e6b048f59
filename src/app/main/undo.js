// Undo and redo of the board's content: snapshots of nodes, edges and groups taken after each
// change, and the board brought back to one of them. The viewport, the project record, the
// documents, the selection and the search are not part of a snapshot: undoing changes what is
// on the board, not where the user is looking.

import { createHistory } from '../history.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as edgeView from '../canvas/edge.js';
import * as groupView from '../canvas/group.js';
import { nodes, edges, groups } from '../store.js';
import { onStored } from '../store/children.js';
import { messageOf, reportFailure, toast } from '../ui/toast.js';
import { createSnapshotter } from './snapshots.js';
import { createUndoPoints } from './undopoints.js';
import { boardChanged, saveProjectRecord } from './refresh.js';
import { exitFocus, setGroups } from './groupview.js';
import { followConnecting } from './connectmode.js';
import { state, $ } from './state.js';

// Every change of a node or an edge is stored (that is how it reaches the disk), so the store
// names the records a snapshot must read again; groups are few and always compared. A board
// loaded anew is compared whole (resetHistory). What changes a record without storing it is
// found, after each snapshot, by comparing the board with it a slice at a time while the page is
// idle.
// A node's review is kept with it but is not board content: grading takes no undo point, and
// no undo brings an older review back (see keepReviews).
const snapshots = createSnapshotter({ marked: ['nodes', 'edges'], ignored: { nodes: ['review'] } });
onStored((kind, id) => snapshots.mark(kind, id));

/** Records compared with the last snapshot per idle slice: a few milliseconds' work. */
const CHECK_SLICE = 500;
const whenIdle = globalThis.requestIdleCallback?.bind(globalThis) ?? ((fn) => setTimeout(fn, 50));
let checking = false;

function checkSlice() {
  // A restore under way is left to run alone: its own changes are stored, hence reported.
  if (!points.isRestoring() && snapshots.verify(CHECK_SLICE)) checking = false;
  else whenIdle(checkSlice);
}

/** @returns {import('./snapshots.js').Snapshot} a snapshot of the board now */
export function snapshot() {
  const taken = snapshots.take({
    nodes: nodeView.allRecords(),
    edges: edgeView.allRecords(),
    groups: state.projectGroups,
  });
  if (!checking) {
    checking = true;
    whenIdle(checkSlice);
  }
  return taken;
}

/**
 * Nodes a restore brings back with other content keep the review they have now: the snapshot's
 * copy may hold an older one, or none.
 * @param {object[]} changed new node records about to replace live ones
 */
function keepReviews(changed) {
  for (const record of changed) {
    const live = nodeView.getRecord(record.id);
    if (live && Object.hasOwn(live, 'review')) record.review = live.review;
    else delete record.review;
  }
}

/**
 * Brings store and board to a snapshot. Records that did not change keep their objects and
 * views; when the order of the views allows it (records coming back are put back in their
 * place), only what differs is redrawn, otherwise the board is rebuilt from the snapshot. Either
 * way the board ends as the snapshot shows it.
 * @param {import('./snapshots.js').Snapshot} snapshot
 */
async function restore(snapshot) {
  const projectId = state.current?.id;
  if (!projectId) return;
  const plan = snapshots.plan(
    { nodes: nodeView.allRecords(), edges: edgeView.allRecords(), groups: state.projectGroups },
    snapshot,
  );
  keepReviews(plan.nodes.changed);

  // The store first, nodes, then edges, then groups: removed records out, changed and
  // returning ones in, in the snapshot's order.
  for (const [collection, part] of /** @type {const} */ ([
    [nodes, plan.nodes],
    [edges, plan.edges],
    [groups, plan.groups],
  ])) {
    for (const id of part.remove) await collection.remove(id, projectId);
    const fresh = new Set([...part.changed, ...part.added]);
    for (const record of part.records) if (fresh.has(record)) await collection.put(record);
    // A record that comes back goes to its place in the file too, not last: the next opening
    // draws the board in the file's order.
    if (part.added.length > 0)
      await collection.order(
        projectId,
        part.records.map((record) => record.id),
      );
  }

  exitFocus();
  nodeView.commitEdit();
  if (plan.nodes.inPlace && plan.edges.inPlace) {
    nodeMarks.clearSelected();
    for (const id of plan.edges.remove) edgeView.removeEdge(id);
    for (const id of plan.nodes.remove) nodeView.removeNode(id);
    for (const record of plan.nodes.changed) nodeView.refresh(record);
    // Returning records go back in their place in the drawing order.
    if (plan.nodes.before.every((id) => id === null)) nodeView.addNodes(plan.nodes.added);
    else plan.nodes.added.forEach((record, i) => nodeView.addNode(record, plan.nodes.before[i]));
    for (const record of plan.edges.changed) {
      edgeView.applyStyle(record);
      edgeView.update(record.id);
    }
    if (plan.edges.before.every((id) => id === null)) edgeView.addEdges(plan.edges.added);
    else plan.edges.added.forEach((record, i) => edgeView.addEdge(record, plan.edges.before[i]));
    for (const record of plan.nodes.changed) edgeView.updateFor(record.id);
  } else {
    groupView.clearGroups();
    edgeView.clearEdges();
    nodeView.clearNodes();
    nodeView.addNodes(plan.nodes.records);
    edgeView.addEdges(plan.edges.records);
  }
  state.projectGroups = plan.groups.records;
  setGroups(state.projectGroups);
  followConnecting();

  boardChanged();
  await saveProjectRecord();
}

/** Enables the undo and redo buttons when there is somewhere to go. */
export function updateHistoryButtons() {
  const open = state.current !== null;
  /** @type {HTMLButtonElement} */ ($('btn-undo')).disabled = !(open && points.canUndo());
  /** @type {HTMLButtonElement} */ ($('btn-redo')).disabled = !(open && points.canRedo());
}

const points = createUndoPoints({
  history: createHistory(),
  take: snapshot,
  restore,
  isOpen: () => state.current !== null,
  onUpdate: updateHistoryButtons,
  say: (message) => toast(message),
  // The board may now differ from what was stored: the student must know before going on.
  onFailure: (err) => reportFailure(err, `Ripristino della lavagna non riuscito: ${messageOf(err)}`),
});

/** Marks an undo point: a snapshot of the board is taken after 250 ms of quiet. */
export const pushHistory = points.pushHistory;

/**
 * Brings board and store to a snapshot; no undo point is taken meanwhile.
 * @type {(snapshot: import('./snapshots.js').Snapshot) => Promise<void>}
 */
export const restoreSnapshot = points.restoreSnapshot;

/** @returns {boolean} whether a step back exists (a change still waiting for its point counts) */
export const canUndo = points.canUndo;
/** @returns {boolean} whether a step forward exists */
export const canRedo = points.canRedo;

/**
 * One step back. An editing still open is closed first, so that what was typed is a change
 * of its own and this undo takes exactly it away.
 * @returns {Promise<void>}
 */
export function undo() {
  nodeView.commitEdit();
  return points.undo();
}

/** One step forward. @returns {Promise<void>} */
export function redo() {
  nodeView.commitEdit();
  return points.redo();
}

/** The board as loaded becomes point zero; nothing can be undone or redone. */
export function resetHistory() {
  snapshots.markAll();
  points.reset(snapshot());
}

/** Drops a point still waiting: the project it belonged to was left. */
export function forgetPendingPoint() {
  points.cancelPending();
  updateHistoryButtons();
}

/**
 * Wires the undo and redo buttons of the top bar.
 * @param {AbortSignal} [signal]
 */
export function initUndoButtons(signal) {
  $('btn-undo').addEventListener('click', () => undo(), { signal });
  $('btn-redo').addEventListener('click', () => redo(), { signal });
  updateHistoryButtons();
}

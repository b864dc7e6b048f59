// The three ways a board change is saved and refreshed:
// - a view's change (a node moved, resized or edited; an edge anchor dragged): the record is
//   stored, an undo point marked, the derived views refreshed; the project record is not saved,
//   so its updatedAt stays;
// - saveProject, after every structural change (create, duplicate, delete, connect, groups,
//   paste): undo point, refresh, and the project record saved at once;
// - touchProject, after style and layout changes: the same, with the project record saved 500 ms
//   after the last call, so that formatting does not write the project at every click.

import { nodes, edges } from '../store.js';
import { reportFailure } from '../ui/toast.js';
import { boardChanged, saveProjectRecord } from './refresh.js';
import { pushHistory } from './undo.js';
import { state } from './state.js';

export { boardChanged };

/** Quiet time after a style or layout change before the project record is saved. */
export const TOUCH_DELAY_MS = 500;

let touchTimer = null;

/**
 * After a structural change: marks an undo point, refreshes, saves the project record.
 * @returns {Promise<void>}
 */
export async function saveProject() {
  pushHistory();
  boardChanged();
  await saveProjectRecord();
}

/**
 * After a style or layout change: marks an undo point, refreshes, and saves the project record
 * 500 ms after the last call. The save acts on the project open when it fires, if any.
 */
export function touchProject() {
  if (!state.current) return;
  pushHistory();
  boardChanged();
  clearTimeout(touchTimer);
  touchTimer = setTimeout(() => {
    touchTimer = null;
    saveProjectRecord().catch(reportFailure);
  }, TOUCH_DELAY_MS);
}

/**
 * A node view reports a change: stored (written after the store's quiet period), undo point,
 * refresh.
 * @param {object} record
 */
export function nodeChanged(record) {
  if (!state.current) return;
  nodes.put(record).catch(reportFailure);
  pushHistory();
  boardChanged();
}

/**
 * An edge view reports a change (an anchor dragged or reset by its handle).
 * @param {object} record
 */
export function edgeChanged(record) {
  if (!state.current) return;
  edges.put(record).catch(reportFailure);
  pushHistory();
  boardChanged();
}

/**
 * Runs a board operation started by a gesture, a menu or a key: its failure is shown once,
 * here, and the board stays as the user sees it.
 * @param {() => Promise<unknown>|unknown} operation
 * @returns {Promise<void>}
 */
export async function run(operation) {
  try {
    await operation();
  } catch (err) {
    reportFailure(err);
  }
}

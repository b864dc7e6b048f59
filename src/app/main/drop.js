// Passages dragged from the PDF onto the board: the drag itself lives in canvas/dragdrop.js;
// here the selection is read from the PDF pane, the dwell target lights up on its node, and a
// drop becomes a node carrying the passage, beside the dwelt-on node and connected from it when
// the dwell had completed.

import { initDragDrop } from '../canvas/dragdrop.js';
import * as nodeView from '../canvas/node.js';
import { clearSelection, getSelectionRef, isPointInSelection } from '../pdf/select.js';
import { createPassageNodeAt, createPassageNodeBeside } from './edit.js';
import { run } from './project.js';
import { resultRefAt } from './pdfall.js';
import { state, $ } from './state.js';

/**
 * A passage released on the board at world (x, y): a node centred there, or beside `target` with
 * an edge target → new node. One undo point either way.
 * @param {object} ref the SourceRef of the dragged selection
 * @param {number} x
 * @param {number} y
 * @param {object|null} target
 */
export function dropPassage(ref, x, y, target) {
  // A review walk keeps the board read-only: the passage lands nowhere.
  if (!state.current || state.studying) return;
  run(() => (target ? createPassageNodeBeside(target, ref) : createPassageNodeAt(x, y, ref)));
}

/**
 * Wires the drag from the PDF pane's scroll area onto the board, once at start-up.
 * @param {AbortSignal} [signal]
 */
export function initDrop(signal) {
  // A result of the search across PDFs is dragged as a selected passage is: the press on it is
  // taken as a press in the selection, and its SourceRef is the one dropped.
  let result = null;
  initDragDrop($('pdf-pane'), {
    getSelectionRef: () => result ?? getSelectionRef(),
    isPointInSelection: (x, y, pad) => {
      result = resultRefAt(x, y);
      return result !== null || isPointInSelection(x, y, pad);
    },
    clearSelection: () => {
      if (!result) clearSelection();
    },
    onDwellChange: (node) => nodeView.setDwell(state.studying ? null : node),
    onDrop: dropPassage,
    signal,
  });
}

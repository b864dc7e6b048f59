// Connect mode, from a node's menu to a click on another node: the crosshair, the ghost arrow
// following the pointer, and its end. Nothing here stores, so every way a node leaves the board
// (deletion, undo, another project) can end the mode without a cycle through saving.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import { hideGhost, moveGhost, showGhost } from '../canvas/edgeghost.js';
import { toast } from '../ui/toast.js';
import { state, $ } from './state.js';

/**
 * Starts connect mode from a node: crosshair, ghost arrow, and a notice of what to do next.
 * @param {object} record
 */
export function startConnecting(record) {
  if (!state.current) return;
  state.connectingFrom = record;
  $('board').classList.add('connecting');
  showGhost();
  toast("Clic su un'altra casella per collegare — Esc per annullare");
}

/**
 * Leaves connect mode: no ghost, the usual pointer. Undoes the look even when the mode is already
 * off, so that no path can leave the crosshair behind.
 */
export function stopConnecting() {
  state.connectingFrom = null;
  $('board').classList.remove('connecting');
  hideGhost();
}

/**
 * After the board's nodes changed under connect mode (an undo): the mode ends when its start node
 * is gone, and otherwise follows the node's current record.
 */
export function followConnecting() {
  const origin = state.connectingFrom;
  if (!origin) return;
  const record = nodeView.getRecord(origin.id);
  if (record) state.connectingFrom = record;
  else stopConnecting();
}

/**
 * Moves the ghost arrow to the pointer while connect mode is on.
 * @param {PointerEvent} e
 */
export function connectMove(e) {
  const origin = state.connectingFrom;
  if (!origin) return;
  const { x, y } = viewport.toWorld(e.clientX, e.clientY);
  moveGhost(origin, x, y);
}

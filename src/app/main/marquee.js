// Selecting many nodes at once with a Shift-drag box on the empty board.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import { initMarquee } from '../canvas/marquee.js';
import { $ } from './state.js';

/**
 * The box adds what it touches to the selection that existed when it began.
 * @param {AbortSignal} [signal]
 */
export function initMarqueeSelection(signal) {
  initMarquee($('board'), {
    toWorld: viewport.toWorld,
    records: nodeView.allRecords,
    baseSelection: nodeMarks.selectedIds,
    onSelect: nodeMarks.setSelection,
    signal,
  });
}

// The board search: the field in the board pane's head marks the nodes whose text holds what was
// typed and steps through them in reading order. Matches are their own state, apart from the
// selection, so searching never changes what is about to be grouped or deleted.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import { nodeGeometry } from '../canvas/nodestyle.js';
import { focusFindField, showFindCount, wireFindField } from '../ui/findfield.js';
import { countLabel, findMatches, keepPosition, stepIndex } from './searchtext.js';
import { $ } from './state.js';

/** Ids of the matching nodes, in visiting order. */
let matches = [];
/** Position of the current match in `matches`, or −1. */
let matchIdx = -1;

const field = () => /** @type {HTMLInputElement} */ ($('search-field'));

/** @returns {import('../ui/findfield.js').FindControls} */
const controls = () => ({
  field: field(),
  count: $('search-count'),
  prev: /** @type {HTMLButtonElement} */ ($('search-prev')),
  next: /** @type {HTMLButtonElement} */ ($('search-next')),
});

/**
 * Recomputes the matches for the field's text. The node that was current stays current while
 * it still matches.
 * @param {'salta'|'avvicina'|'fermo'} [mode] how far the view may move
 */
export function runSearch(mode = 'fermo') {
  const currentId = matchIdx >= 0 ? matches[matchIdx] : null;
  matches = findMatches(nodeView.allRecords(), field().value);
  matchIdx = keepPosition(matches, currentId);
  applyMatches(mode);
}

/** @param {number} delta +1 next, −1 previous, wrapping */
export function stepSearch(delta) {
  if (matches.length === 0) return;
  matchIdx = stepIndex(matchIdx, delta, matches.length);
  applyMatches('salta');
}

/**
 * Shows the marks and the count, and moves the view as the mode allows: "salta" always centres
 * the current match, "avvicina" only when it is not fully in view, "fermo" never.
 * @param {'salta'|'avvicina'|'fermo'} [mode]
 */
export function applyMatches(mode = 'fermo') {
  const currentId = matchIdx >= 0 ? matches[matchIdx] : null;
  // The record's box, as stored: a node drawn taller than its record is still centred where
  // the record says it is, the same place whatever its text makes it look.
  const record = mode === 'fermo' || currentId === null ? null : nodeView.getRecord(currentId);
  const box = record ? nodeGeometry(record) : null;
  nodeMarks.setMatches(matches, currentId);
  showFindCount(controls(), countLabel(field().value, matchIdx, matches.length), {
    found: matches.length,
    empty: field().value.trim() !== '' && matches.length === 0,
  });
  if (!box) return;
  if (mode === 'salta' || !viewport.isRectVisible(box, 24)) {
    viewport.centerOn(box.x + box.w / 2, box.y + box.h / 2);
  }
}

/** Empties the field and the marks. */
export function clearSearch() {
  field().value = '';
  matches = [];
  matchIdx = -1;
  applyMatches('fermo');
}

/** Runs the search again without moving the view, after a change of the board. */
export function rerunSearch() {
  if (field().value.trim() !== '') runSearch('fermo');
  else if (matches.length) clearSearch();
}

/** The `search` command: focus the field with its text selected. */
export function focusSearch() {
  focusFindField(field());
}

/**
 * Wires the field and its buttons.
 * @param {AbortSignal} [signal]
 */
export function initSearch(signal) {
  wireFindField(controls(), { onInput: () => runSearch('avvicina'), onStep: stepSearch, onClear: clearSearch }, signal);
}

// Study mode: a walk over the flowchart with the texts covered. Each node of the scope shows a
// covered face; the current one is centred and outlined, revealed by Space or a click, then
// graded "Lo sapevo" (1) or "Da rivedere" (2). Grades are kept in the node's `review` member,
// stored with the node but no undo point. Leaving puts back the view and the selection.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as edgeView from '../canvas/edge.js';
import { grade, isDue, progressLabel, walkOrder } from '../review.js';
import { nodes } from '../store.js';
import { closeMenu } from '../ui/contextmenu.js';
import { reportFailure, toast } from '../ui/toast.js';
import { stopConnecting } from './connectmode.js';
import { refreshReviewMarks } from './reviewmarks.js';
import { updateHistoryButtons } from './undo.js';
import { guardBoard } from './studyinput.js';
import { pickScope } from './studypick.js';
import { now } from './clock.js';
import { state, $ } from './state.js';

/**
 * @typedef {object} Walk
 * @property {string[]} order node ids in walking order
 * @property {number} at place of the current node
 * @property {boolean} revealed whether the current node shows its text
 * @property {Map<string, {known: boolean, before: unknown, had: boolean}>} grades this walk's grades,
 *   with the member each node had before it (a node graded again after going back is graded from it)
 * @property {{panX: number, panY: number, zoom: number}} view the view to put back
 * @property {string[]} selection the selection to put back
 * @property {AbortController} wiring the walk's listeners
 */

/** @type {Walk|null} */
let walk = null;

/** Buttons that change the board or its history: off during a walk. */
const LOCKED = ['btn-add-note', 'btn-undo', 'btn-redo', 'btn-print', 'btn-print-pages', 'search-field'];
/** @type {Map<string, boolean>} their disabled state before the walk */
const lockedBefore = new Map();

/** @returns {boolean} whether a walk is on */
export const studying = () => walk !== null;

/**
 * The records a walk would cover: the selection, else the open group, else the whole board,
 * in file order.
 * @returns {object[]}
 */
export function scopeRecords() {
  const all = nodeView.allRecords();
  const selected = new Set(nodeMarks.selectedIds());
  if (selected.size > 0) return all.filter((r) => selected.has(r.id));
  const group = state.focusedGroupId ? state.projectGroups.find((g) => g.id === state.focusedGroupId) : null;
  if (group && Array.isArray(group.nodeIds)) {
    const members = new Set(group.nodeIds);
    return all.filter((r) => members.has(r.id));
  }
  return all;
}

/** Whether the review command can run: a project with nodes is open and no walk is on. */
export const canReview = () => state.current !== null && !walk && nodeView.allRecords().length > 0;

/**
 * Opens the scope popover ("Tutto", "Solo da ripassare oggi" with their counts) at a point, or
 * under the "Ripasso" button; the chosen set is walked.
 * @param {number} [x]
 * @param {number} [y]
 */
export function offerReview(x, y) {
  if (!canReview()) return;
  const records = scopeRecords();
  if (records.length === 0) return;
  const t = now();
  const due = records.filter((r) => isDue(r.review, t));
  if (x === undefined || y === undefined) {
    const r = $('btn-review').getBoundingClientRect();
    x = r.left;
    y = r.bottom + 4;
  }
  pickScope(x, y, { all: records.length, due: due.length }, (onlyDue) => startReview(onlyDue ? due : records));
}

/** @param {boolean} on */
function lockButtons(on) {
  for (const id of LOCKED) {
    const el = /** @type {HTMLButtonElement|HTMLInputElement|null} */ (document.getElementById(id));
    if (!el) continue;
    if (on) {
      lockedBefore.set(id, el.disabled);
      el.disabled = true;
    } else el.disabled = lockedBefore.get(id) ?? false;
  }
}

/**
 * Starts a walk over these records: the board becomes read-only, their faces are covered, the
 * first node of the order is shown.
 * @param {object[]} records
 */
export function startReview(records) {
  if (!state.current || walk) return;
  const order = walkOrder({ nodes: records, edges: edgeView.allRecords(), groups: state.projectGroups });
  if (order.length === 0) return;
  closeMenu();
  nodeView.commitEdit();
  stopConnecting();
  walk = {
    order,
    at: 0,
    revealed: false,
    grades: new Map(),
    view: viewport.getViewport(),
    selection: nodeMarks.selectedIds(),
    wiring: new AbortController(),
  };
  state.studying = true;
  nodeMarks.clearSelected();
  refreshReviewMarks();
  nodeMarks.markClass('covered', order);
  $('board').classList.add('studying');
  $('btn-review').classList.add('active');
  lockButtons(true);
  guardBoard($('board'), {
    onReveal: reveal,
    onGrade: gradeCurrent,
    onBack: back,
    onLeave: () => leaveReview(),
    signal: walk.wiring.signal,
  });
  showGradeBar();
  showCurrent(0, 1);
}

/** The first place from `at` in direction `dir` whose node is still on the board, or -1. */
function liveFrom(at, dir) {
  const { order } = /** @type {Walk} */ (walk);
  for (let i = at; i >= 0 && i < order.length; i += dir) if (nodeView.getRecord(order[i])) return i;
  return -1;
}

/** Makes the node at `at` (or the next one still on the board) current; past the end, finishes. */
function showCurrent(at, dir) {
  const w = /** @type {Walk} */ (walk);
  const place = liveFrom(at, dir);
  if (place < 0) {
    if (dir > 0) finish();
    return;
  }
  w.at = place;
  w.revealed = false;
  const id = w.order[place];
  nodeMarks.toggleClass('covered', id, true);
  nodeMarks.markClass('study-current', [id]);
  // Measured in the next frame, where the page is laid out anyway: measuring now would lay it
  // out once more, and that is most of a step's time on a large board.
  requestAnimationFrame(() => {
    if (walk !== w || w.order[w.at] !== id) return;
    const box = nodeView.displayedBox(id);
    if (box) viewport.centerOn(box.x + box.w / 2, box.y + box.h / 2);
  });
  updateProgress();
}

/** Shows the current node's text. */
export function reveal() {
  if (!walk || walk.revealed) return;
  walk.revealed = true;
  nodeMarks.toggleClass('covered', walk.order[walk.at], false);
  updateProgress();
}

/**
 * Grades the revealed current node and moves on: its review member is written and stored
 * (no undo point), graded from the member it had before this walk.
 * @param {boolean} known
 */
export function gradeCurrent(known) {
  if (!walk || !walk.revealed) return;
  const id = walk.order[walk.at];
  const record = nodeView.getRecord(id);
  if (record) {
    const was = walk.grades.get(id);
    const had = was ? was.had : Object.hasOwn(record, 'review');
    const before = was ? was.before : record.review;
    record.review = grade(before, known, now());
    walk.grades.set(id, { known, before, had });
    nodes.put(record).catch(reportFailure);
  }
  showCurrent(walk.at + 1, 1);
}

/** Goes back one node: it is covered again and can be graded anew. */
export function back() {
  if (!walk) return;
  const place = liveFrom(walk.at - 1, -1);
  if (place < 0) return;
  nodeMarks.toggleClass('covered', walk.order[walk.at], false);
  showCurrent(place, -1);
}

function knownCount() {
  let n = 0;
  for (const g of /** @type {Walk} */ (walk).grades.values()) if (g.known) n++;
  return n;
}

function updateProgress() {
  const w = /** @type {Walk} */ (walk);
  const label = $('review-progress');
  label.textContent = progressLabel(w.at + 1, w.order.length, knownCount());
  label.hidden = false;
  const bar = $('board').querySelector('.review-grade');
  bar?.classList.toggle('waiting', !w.revealed);
  for (const b of bar?.querySelectorAll('button') ?? []) {
    const step = b.dataset.step;
    if (step !== 'leave') /** @type {HTMLButtonElement} */ (b).disabled = step === 'reveal' ? w.revealed : !w.revealed;
  }
}

/** The bar of the walk's buttons at the bottom of the board. */
function showGradeBar() {
  const bar = document.createElement('div');
  bar.className = 'review-grade';
  const button = (label, cls, step, action) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = `btn ${cls}`;
    b.textContent = label;
    b.dataset.step = step;
    b.addEventListener('click', action);
    bar.append(b);
  };
  button('Mostra', 'ghost', 'reveal', reveal);
  button('Lo sapevo', 'known', 'grade', () => gradeCurrent(true));
  button('Da rivedere', 'again', 'grade', () => gradeCurrent(false));
  button('Esci', 'ghost', 'leave', () => leaveReview());
  $('board').append(bar);
}

/** The end of the order: a summary, then the board as it was. */
function finish() {
  const w = /** @type {Walk} */ (walk);
  const known = knownCount();
  const graded = w.grades.size;
  leaveReview();
  toast(`Ripasso finito: ${known} sapute, ${graded - known} da rivedere`);
}

/**
 * Leaves the walk: faces uncovered, the board editable, the grading bar and the label gone.
 * With `restore` (the default) the view and the selection come back as they were; a board
 * being emptied (another project, the home screen) needs neither.
 * @param {{restore?: boolean}} [opts]
 */
export function leaveReview({ restore = true } = {}) {
  const w = walk;
  if (!w) return;
  walk = null;
  state.studying = false;
  w.wiring.abort();
  nodeMarks.markClass('covered', []);
  nodeMarks.markClass('study-current', []);
  $('board').classList.remove('studying');
  $('board').querySelector('.review-grade')?.remove();
  $('btn-review').classList.remove('active');
  const label = $('review-progress');
  label.hidden = true;
  label.textContent = '';
  lockButtons(false);
  updateHistoryButtons();
  if (restore) {
    nodeMarks.setSelection(w.selection.filter((id) => nodeView.getRecord(id)));
    viewport.setViewport(w.view);
  }
  refreshReviewMarks();
}

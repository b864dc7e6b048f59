// Nodes on the board: the registry of live records and their views, the dwell highlight, and
// which node lies under a screen point. Gestures are in nodegesture.js, in-place editing in
// nodeedit.js, the selection and the search marks in nodemarks.js; this module stores nothing:
// gestures change the live records and report through the hooks given to initNodes.
//
// Only the views near the visible part of the board are in the page (keeper.js): a view is
// built the first time it is needed and leaves the page when the board moves far from it. The
// keeper holds every entry in view order; the registry finds an entry by its node id.

import { buildView, isImageView, placeView, renderStyle, renderView } from './nodeview.js';
import { isOverBoard, toWorld } from './board.js';
import { TEXT_NODE_W } from '../model.js';
import { drawnBoxes, neededHeight, num, size, topAt } from './nodemeasure.js';
import { meets } from '../geometry.js';
import { CULL_STEP, tallEstimate } from './cull.js';
import { keepInPage } from './keeper.js';
import { cancelGestures, initNodeGestures, isBusy } from './nodegesture.js';
import { commitEdit, editingView, initNodeEdit, startEdit as openEditor } from './nodeedit.js';
import { registry } from './noderegistry.js';
import { addSelected, clearMarks, clearSelected, forgetMarks, markView, toggleSelected } from './nodemarks.js';

export { commitEdit };

/**
 * @typedef {object} NodeHooks
 * @property {(record: object) => void} [onChange] end of a move (per moved node), a resize, an editing that changed something
 * @property {(record: object) => void} [onMove] every step of a move (per moved node) or of a resize
 * @property {(record: object) => void} [onOpenSource] double click on a node
 * @property {(record: object, clientX: number, clientY: number) => void} [onContextMenu] secondary click on a node
 * @property {(dragged: object, target: object) => void} [onDropOnNode] a lone node released after a completed dwell on another
 * @property {(id: string) => object[]} [getGroupSiblings] the records that move with a pressed node
 * @property {() => boolean} [isSelectMode] whether a click selects instead of opening the editor
 * @property {AbortSignal} [signal] removes every listener of the node layer
 */

/** @typedef {import('./noderegistry.js').Entry} Entry */

/** @type {HTMLElement|null} */
let dwellView = null;
/** @type {HTMLElement|null} */
let layer = null;
/** @type {AbortController|null} the listeners of the last initNodes */
let wiring = null;

const nothing = () => {};
/** @type {Required<Omit<NodeHooks, 'signal'>>} */
const hooks = {
  onChange: nothing,
  onMove: nothing,
  onOpenSource: nothing,
  onContextMenu: nothing,
  onDropOnNode: nothing,
  getGroupSiblings: () => [],
  isSelectMode: () => false,
};

/** @type {WeakMap<HTMLElement, Entry>} each view's entry (an id from a file need not be text) */
const owners = new WeakMap();

/** @returns {Entry|null} the entry a view belongs to, when that view is still on the board */
function entryOfView(view) {
  const entry = owners.get(view);
  return entry && entry.view === view && registry.get(entry.record.id) === entry ? entry : null;
}

/** Registers a record; its view is built when it is first needed. @returns {Entry} */
function register(record) {
  const entry = { record, view: null, shown: false, tall: 0, tallOf: [] };
  registry.set(record.id, entry);
  return entry;
}

/** @returns {HTMLElement} the entry's view, built with the marks its id carries */
function viewOf(entry) {
  if (entry.view) return entry.view;
  const view = buildView(entry.record);
  markView(view, entry.record.id);
  entry.view = view;
  owners.set(view, entry);
  return view;
}

// --- Which views are in the page --------------------------------------------------------------

/** @returns {number} the entry's estimated drawn height, worked out again only when it may differ */
function tallOf(entry) {
  const r = entry.record;
  const style = r.style && typeof r.style === 'object' ? r.style : null;
  const key = entry.tallOf;
  if (key[0] !== r.text || key[1] !== r.w || key[2] !== r.h || key[3] !== style?.fontSize || key[4] !== r.image) {
    entry.tall = tallEstimate(r);
    entry.tallOf = [r.text, r.w, r.h, style?.fontSize, r.image];
  }
  return entry.tall;
}

/** @returns {import('../geometry.js').Box} the box the entry's view is kept for */
function boxOf(entry) {
  const r = entry.record;
  return { x: num(r.x, 0), y: num(r.y, 0), w: size(r.w, TEXT_NODE_W), h: tallOf(entry) };
}

/** @type {import('./keeper.js').Keeper<Entry>} every entry in view order, and which are in the page */
const keep = keepInPage({
  container: () => layer,
  first: (entry) => entry.view,
  put: (entry, parent, before) => {
    parent.insertBefore(viewOf(entry), before);
    entry.shown = true;
  },
  take: (entry) => entry.view?.remove(),
  boxOf,
  // A view beyond the kept part's right or bottom side is left out before its height is estimated.
  near: (entry, kept) => {
    const x = num(entry.record.x, 0);
    const y = num(entry.record.y, 0);
    if (x > kept.x + kept.w || y > kept.y + kept.h) return false;
    return meets(kept, boxOf(entry));
  },
  inUse: ({ view: v }) => v !== null && (isBusy(v) || v === editingView() || v === dwellView),
  step: CULL_STEP.nodes,
});

const DEFAULT_HOOKS = { ...hooks };

/**
 * Sets up the node layer; once at start-up (a second call replaces the first, listeners and
 * hooks). Missing hooks do nothing.
 * @param {HTMLElement} el the node layer inside the world container
 * @param {NodeHooks} [given]
 */
export function initNodes(el, given = {}) {
  wiring?.abort();
  wiring = new AbortController();
  const signal = wiring.signal;
  const outer = given.signal;
  if (outer?.aborted) wiring.abort();
  else outer?.addEventListener('abort', () => wiring?.signal === signal && wiring.abort(), { once: true });
  layer = el;
  Object.assign(hooks, DEFAULT_HOOKS);
  for (const key of /** @type {(keyof typeof hooks)[]} */ (Object.keys(hooks))) {
    if (typeof given[key] === 'function') hooks[key] = /** @type {any} */ (given[key]);
  }
  initNodeEdit({
    onChange: (record) => hooks.onChange(record),
    recordOf: (view) => entryOfView(view)?.record ?? null,
  });
  keep.follow(el, signal);
  initNodeGestures(el, {
    hooks,
    entryOfView,
    entryById: (id) => registry.get(id) ?? null,
    moved: keep.soon,
    toggleSelected,
    clearSelected,
    nodeAt,
    setDwell,
    startEdit,
    signal,
  });
}

/** Removes every view and empties the registry, the selection and the marks. */
export function clearNodes() {
  commitEdit();
  cancelGestures();
  let shown = 0;
  for (const entry of keep.order) if (entry.shown) shown++;
  if (layer && layer.childElementCount === shown) layer.replaceChildren();
  else for (const entry of keep.order) keep.hide(entry);
  registry.clear();
  keep.clear();
  clearMarks();
  dwellView = null;
}

/**
 * Puts a record on the board, on top, or just under the node `beforeId` when that one is on
 * the board (a node coming back in its place). A record whose id is already on the board is
 * not drawn twice: its first view is returned. The view is in the page when it is near the
 * visible part of the board.
 * @param {object} record
 * @param {string|null} [beforeId]
 * @returns {HTMLElement}
 */
export function addNode(record, beforeId = null) {
  const had = registry.get(record.id);
  if (had) return viewOf(had);
  const before = beforeId == null ? null : (registry.get(beforeId) ?? null);
  const entry = register(record);
  keep.add(entry, before);
  return viewOf(entry);
}

/**
 * Adds many records on top with one insertion into the page: the way to fill a board. Only
 * the views near the visible part are built now.
 * @param {Iterable<object>} records
 */
export function addNodes(records) {
  const entries = [];
  for (const record of records) if (!registry.has(record.id)) entries.push(register(record));
  keep.addAll(entries);
}

/** Removes a node's view, its registry entry and its id from the selection. */
export function removeNode(id) {
  const entry = registry.get(id);
  if (!entry) return;
  if (entry.view && editingView() === entry.view) commitEdit();
  registry.delete(id);
  keep.remove(entry);
  forgetMarks(id);
  if (dwellView === entry.view) dwellView = null;
}

/**
 * Binds the view of `record.id` to `record` (it may be a new object) and redraws it. The text
 * of a view being edited is left to the editor.
 * @param {object} record
 */
export function refresh(record) {
  const entry = registry.get(record?.id);
  if (!entry) return;
  entry.record = record;
  const { view } = entry;
  if (!view) {
    // Never drawn yet: it is built from this record when it is first needed.
    keep.track(entry);
    return;
  }
  const wantsImage = !!record.image && typeof record.image === 'object';
  if (wantsImage !== isImageView(view) && editingView() !== view) {
    // Picture added or taken away: the view is rebuilt in place and keeps its states.
    const fresh = buildView(record);
    fresh.className = view.className.replace(/\bnode-image\b/, '').trim();
    if (wantsImage) fresh.classList.add('node-image');
    if (dwellView === view) dwellView = fresh;
    view.replaceWith(fresh);
    entry.view = fresh;
    owners.set(fresh, entry);
    keep.track(entry);
    return;
  }
  if (editingView() === view) {
    renderStyle(view, record);
    placeView(view, record);
  } else renderView(view, record);
  keep.track(entry);
}

/** @returns {object|null} the live record of a node on the board */
export function getRecord(id) {
  return registry.get(id)?.record ?? null;
}

/** @returns {object[]} the live records, in insertion order */
export function allRecords() {
  return Array.from(keep.order, (e) => e.record);
}

/**
 * The view of a node on the board, built when it was not yet. It is in the page only while the
 * node is near the visible part of the board (`view.isConnected`).
 * @returns {HTMLElement|null}
 */
export function getView(id) {
  const entry = registry.get(id);
  return entry ? viewOf(entry) : null;
}

/** @returns {HTMLElement[]} the views in the page, bottom to top */
export function shownViews() {
  const out = [];
  for (const entry of keep.order) if (entry.shown && entry.view) out.push(entry.view);
  return out;
}

/**
 * Writes a record's position and size to its view (for the layout tools, which change records
 * and place them as a drag does).
 * @param {object} record
 */
export function placeNode(record) {
  const entry = registry.get(record?.id);
  if (!entry) return;
  if (entry.view) placeView(entry.view, entry.record);
  keep.track(entry);
}

/**
 * A node's box as drawn, in world units: the record's x, y and w with the height the view
 * takes (at least `h`). Reads layout: not for every step of a gesture. A view out of the page
 * is measured in it for the moment and taken out again.
 * @param {string} id
 * @returns {{x: number, y: number, w: number, h: number}|null}
 */
export function displayedBox(id) {
  return displayedBoxes([id]).get(id) ?? null;
}

/**
 * `displayedBox` of many nodes with one layout of the page (printing a whole board): the views
 * out of the page are put in together, measured, and taken out again. Ids not on the board are
 * left out.
 * @param {Iterable<string>} ids
 * @returns {Map<string, {x: number, y: number, w: number, h: number}>}
 */
export function displayedBoxes(ids) {
  const entries = [];
  for (const id of ids) {
    const entry = registry.get(id);
    if (entry) entries.push(entry);
  }
  return drawnBoxes(entries, layer, viewOf);
}

/**
 * The height a node's content needs when its view is laid out `w` wide with no minimum
 * height: inner padding included, border excluded. Reads layout; the view keeps its placement.
 * @param {object} record
 * @param {number} w world units
 * @returns {number|null} null when the node is not on the board
 */
export function contentHeight(record, w) {
  const entry = registry.get(record?.id);
  return entry ? neededHeight(viewOf(entry), w, entry.shown ? null : layer) : null;
}

/**
 * The live record of the topmost node under a screen point, or null. Only the visible part
 * of the board can be hit; views above the node layer (toolbar, popover) do not hide a node;
 * views that ignore the pointer are not hit (nodemeasure.js `topAt`). Callers ask before they
 * write, so the layout read is the one already drawn.
 * @param {number} clientX
 * @param {number} clientY
 * @param {string|Iterable<string>|null} [exclude] ids to look through (the node being dragged)
 * @returns {object|null}
 */
export function nodeAt(clientX, clientY, exclude = null) {
  if (!layer || !isOverBoard(clientX, clientY)) return null;
  keep.viewMoved();
  const skip = exclude == null ? null : typeof exclude === 'string' ? new Set([exclude]) : new Set(exclude);
  const { x: px, y: py } = toWorld(clientX, clientY);
  const top = topAt(keep.order, px, py, skip);
  return top?.record ?? null;
}

/** Selects every node on the board, after the ones already selected, bottom to top. */
export function selectAll() {
  addSelected(Array.from(keep.order, (e) => e.record.id));
}

/**
 * Moves the dwell highlight to a node's view, or clears it.
 * @param {object|null} record
 */
export function setDwell(record) {
  const entry = record ? registry.get(record.id) : undefined;
  const view = entry?.shown ? entry.view : null;
  if (view === dwellView) return;
  dwellView?.classList.remove('dwell');
  view?.classList.add('dwell');
  dwellView = view;
}

/**
 * Opens the in-place editor of a node, with the caret at the character under the point when
 * one is given, at the end otherwise. Nothing when the node has no view or is being edited.
 * @param {object} record
 * @param {HTMLElement|null} [view] the record's own view by default
 * @param {number} [clientX]
 * @param {number} [clientY]
 */
export function startEdit(record, view = null, clientX, clientY) {
  const entry = registry.get(record?.id);
  const v = view ?? (entry ? viewOf(entry) : null);
  if (!v || !entryOfView(v)) return;
  const owner = /** @type {Entry} */ (entryOfView(v));
  keep.show(owner); // edited in the page, wherever it lies
  openEditor(record, v, clientX, clientY);
}

/** @returns {string|null} the id of the node being edited */
export function editingId() {
  const view = editingView();
  return view ? (entryOfView(view)?.record.id ?? null) : null;
}

// Nodes on the board: the registry of live records and their views, the transient selection,
// the search marks, the dwell highlight, and which node lies under a screen point. Gestures are
// in nodegesture.js, in-place editing in nodeedit.js; this module stores nothing: gestures
// change the live records and report through the hooks given to initNodes.
//
// Only the views near the visible part of the board are in the page (cull.js says which): a
// view is built the first time it is needed and leaves the page when the board moves far from
// it, so a board of thousands of nodes costs the page what its visible part costs. The
// registry keeps every record in view order; the views in the page follow that order.

import { buildView, isImageView, placeView, renderStyle, renderView } from './nodeview.js';
import { isOverBoard, toWorld } from './board.js';
import { TEXT_NODE_H, TEXT_NODE_W } from '../model.js';
import { nodeGeometry } from './nodestyle.js';
import { meets } from '../geometry.js';
import { CULL_FROM, CULL_STEP, tallEstimate } from './cull.js';
import { lateBuild } from './latebuild.js';
import { followSight } from './sight.js';
import { cancelGestures, initNodeGestures, isBusy } from './nodegesture.js';
import { commitEdit, editingView, initNodeEdit, startEdit as openEditor } from './nodeedit.js';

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

/**
 * @typedef {object} Entry
 * @property {object} record the live record
 * @property {HTMLElement|null} view built the first time it is needed
 * @property {boolean} shown whether the view is in the page
 * @property {number} tall the estimated drawn height (cull.js), for `tallOf`
 * @property {unknown[]} tallOf the record values the estimate was made from
 */

/** @type {Map<string, Entry>} node id → entry, in insertion order (a later view lies on top) */
const registry = new Map();
/** @type {Set<string>} selected ids, in the order they were added */
const selection = new Set();
/** @type {Set<string>} */
let matches = new Set();
/** @type {string|null} */
let currentMatch = null;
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
  const id = entry.record.id;
  if (selection.has(id)) view.classList.add('selected');
  if (matches.has(id)) view.classList.add('match');
  if (currentMatch !== null && currentMatch === id) view.classList.add('match-current');
  entry.view = view;
  owners.set(view, entry);
  return view;
}

// --- Which views are in the page --------------------------------------------------------------

/** @type {import('./sight.js').Sight|null} the part of the world whose views are in the page */
let sight = null;
/** @type {import('./cull.js').Rect|null} the world rectangle the shown views were chosen for */
let kept = null;
/** @type {number} a pending frame that chooses the shown views again */
let cullFrame = 0;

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

/** @type {boolean} whether the last choice culled (the board was large) */
let culled = false;

/** @returns {boolean} whether views are culled: a large board in a board viewport */
const culling = () => sight?.active === true && registry.size >= CULL_FROM;

/** The board crossed the size from which views are culled: choose the shown ones again. */
function sizeChanged() {
  if (culling() !== culled) cull();
}

/** @returns {import('./cull.js').Rect} the box the entry's view is kept for */
function boxOf(entry) {
  const r = entry.record;
  return { x: num(r.x, 0), y: num(r.y, 0), w: size(r.w, TEXT_NODE_W), h: tallOf(entry) };
}

/** @returns {boolean} whether the entry's view belongs in the page */
function wanted(entry) {
  if (!kept || !culled) return true;
  const r = entry.record;
  const x = num(r.x, 0);
  const y = num(r.y, 0);
  if (x > kept.x + kept.w || y > kept.y + kept.h) return false;
  return meets(kept, boxOf(entry));
}

/** @returns {boolean} whether the view must stay in the page whatever its place (in use) */
function pinned(entry) {
  const v = entry.view;
  return v !== null && entry.shown && (isBusy(v) || v === editingView() || v === dwellView);
}

/**
 * Puts an entry's view in the page at its place in the view order.
 * @param {Entry} entry
 * @param {boolean} [last] the entry is known to be the last one (nothing to look for)
 */
function show(entry, last = false) {
  if (entry.shown || !layer) return;
  const view = viewOf(entry);
  /** @type {HTMLElement|null} */
  let next = null;
  if (!last) {
    let past = false;
    for (const e of registry.values()) {
      if (past && e.shown) {
        next = e.view;
        break;
      }
      if (e === entry) past = true;
    }
  }
  layer.insertBefore(view, next);
  entry.shown = true;
}

/** Takes an entry's view out of the page (it is kept for later). */
function hide(entry) {
  if (!entry.shown) return;
  entry.view?.remove();
  entry.shown = false;
}

/** Shows or hides one entry after its record changed. */
function track(entry) {
  if (wanted(entry)) show(entry);
  else if (entry.shown && !pinned(entry)) hide(entry);
}

/**
 * Chooses the shown views again for the visible part of the board. What no longer belongs goes
 * at once; of what comes in, the views on screen are built now and the rest wait (`late`,
 * latebuild.js), so that a pan past the margin or a jump out of the zoom builds in its frame only
 * what that frame shows.
 */
function cull() {
  if (cullFrame) cancelAnimationFrame(cullFrame);
  cullFrame = 0;
  if (!layer) return;
  kept = sight?.choose() ?? null;
  culled = culling();
  /** @type {Entry[]} */
  const adds = [];
  for (const entry of registry.values()) {
    if (wanted(entry) || pinned(entry)) {
      if (!entry.shown) adds.push(entry);
    } else if (entry.shown) hide(entry);
  }
  late.start(adds, culled ? (sight?.visible() ?? null) : null);
}

/**
 * Puts views in the page at their places in the drawing order: one pass over the registry from
 * the top, inserting each before the next one shown.
 * @param {Entry[]} list
 */
function insertInOrder(list) {
  if (!layer || list.length === 0) return;
  if (list.length === 1) return show(list[0]);
  const adding = new Set(list);
  const entries = [...registry.values()];
  /** @type {HTMLElement|null} */
  let after = null;
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (adding.has(entry) && !entry.shown) {
      layer.insertBefore(viewOf(entry), after);
      entry.shown = true;
    }
    if (entry.shown) after = entry.view;
  }
}

/** Views chosen for the page and not built yet: built a few a frame once the view stands still. */
const late = lateBuild({
  stillWaiting: (entry) => !entry.shown && registry.get(entry.record.id) === entry && wanted(entry),
  boxOf,
  visible: () => sight?.visible() ?? null,
  step: CULL_STEP.nodes,
  insert: insertInOrder,
  shown: (entry) => entry.shown,
});

/** The view may have moved in this same script: new views when the kept ones no longer serve. */
function viewMoved() {
  if (culled && sight && !sight.serves()) cull();
}

/** Records moved (a drag step): the shown views are chosen again at the next frame. */
function recordsMoved() {
  if (!culled || cullFrame) return;
  cullFrame = requestAnimationFrame(() => {
    cullFrame = 0;
    cull();
  });
}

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
  sight = followSight(el, cull, signal, late.shifted);
  cull();
  initNodeGestures(el, {
    hooks,
    entryOfView,
    entryById: (id) => registry.get(id) ?? null,
    moved: recordsMoved,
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
  for (const entry of registry.values()) if (entry.shown) shown++;
  if (layer && layer.childElementCount === shown) layer.replaceChildren();
  else for (const entry of registry.values()) hide(entry);
  registry.clear();
  late.stop();
  culled = false;
  selection.clear();
  matches = new Set();
  currentMatch = null;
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
  viewMoved(); // a view changed in this same script has not been seen yet
  if (beforeId != null && registry.has(beforeId)) {
    const entries = [...registry.entries()];
    registry.clear();
    /** @type {Entry|null} */
    let entry = null;
    for (const [id, e] of entries) {
      if (id === beforeId) entry = register(record);
      registry.set(id, e);
    }
    const added = /** @type {Entry} */ (entry);
    if (wanted(added)) show(added);
    sizeChanged();
    return viewOf(added);
  }
  const entry = register(record);
  if (wanted(entry)) show(entry, true);
  sizeChanged();
  return viewOf(entry);
}

/**
 * Adds many records on top with one insertion into the page: the way to fill a board. Only
 * the views near the visible part are built now.
 * @param {Iterable<object>} records
 */
export function addNodes(records) {
  viewMoved();
  const list = [...records];
  // A board that becomes large is culled from the start: its views are chosen as they come.
  if (!culled && sight?.active && registry.size + list.length >= CULL_FROM) {
    kept = sight.choose();
    culled = true;
  }
  const fragment = document.createDocumentFragment();
  for (const record of list) {
    if (registry.has(record.id)) continue;
    const entry = register(record);
    if (layer && wanted(entry)) {
      fragment.append(viewOf(entry));
      entry.shown = true;
    }
  }
  layer?.append(fragment);
  sizeChanged();
}

/** Removes a node's view, its registry entry and its id from the selection. */
export function removeNode(id) {
  const entry = registry.get(id);
  if (!entry) return;
  if (entry.view && editingView() === entry.view) commitEdit();
  hide(entry);
  registry.delete(id);
  sizeChanged();
  selection.delete(id);
  matches.delete(id);
  if (currentMatch === id) currentMatch = null;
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
    track(entry);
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
    track(entry);
    return;
  }
  if (editingView() === view) {
    renderStyle(view, record);
    placeView(view, record);
  } else renderView(view, record);
  track(entry);
}

/** @returns {object|null} the live record of a node on the board */
export function getRecord(id) {
  return registry.get(id)?.record ?? null;
}

/** @returns {object[]} the live records, in insertion order */
export function allRecords() {
  return Array.from(registry.values(), (e) => e.record);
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
  for (const entry of registry.values()) if (entry.shown && entry.view) out.push(entry.view);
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
  track(entry);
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
  const visiting = [];
  const fragment = document.createDocumentFragment();
  for (const id of ids) {
    const entry = registry.get(id);
    if (!entry) continue;
    entries.push(entry);
    if (!entry.shown && layer) {
      // Where a view lies in the order does not change its size: it is measured on top.
      visiting.push(viewOf(entry));
      fragment.append(viewOf(entry));
    }
  }
  layer?.append(fragment);
  const out = new Map();
  for (const entry of entries) {
    const view = viewOf(entry);
    const g = nodeGeometry(entry.record);
    out.set(entry.record.id, { x: g.x, y: g.y, w: view.offsetWidth, h: Math.max(g.h, view.offsetHeight) });
  }
  for (const view of visiting) view.remove();
  return out;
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
  if (!entry) return null;
  const view = viewOf(entry);
  const visiting = !entry.shown && layer !== null;
  if (visiting) layer?.append(view);
  const s = view.style;
  const [width, minHeight] = [s.width, s.minHeight];
  s.width = `${w}px`;
  s.minHeight = '0px';
  const h = view.clientHeight;
  s.width = width;
  s.minHeight = minHeight;
  if (visiting) view.remove();
  return h;
}

/** @returns {number} v when it is a finite number, else `d` */
const num = (v, d) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
/** @returns {number} v when it is a finite number not below 0, else `d` */
const size = (v, d) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : d);

/**
 * The live record of the topmost node under a screen point, or null. Only the visible part
 * of the board can be hit; views above the node layer (toolbar, popover) do not hide a node;
 * views that ignore the pointer are not hit.
 * The answer is worked out from the records and the view order, not by asking the page for
 * the elements under the point: that question walks every view of the board, and the drag
 * of a node asks it at every pointer step. Only a node whose box lies under the point has its
 * drawn height read (a view may be taller than `h`), and callers ask before they write, so
 * the layout is the one already drawn.
 * @param {number} clientX
 * @param {number} clientY
 * @param {string|Iterable<string>|null} [exclude] ids to look through (the node being dragged)
 * @returns {object|null}
 */
export function nodeAt(clientX, clientY, exclude = null) {
  if (!layer || !isOverBoard(clientX, clientY)) return null;
  viewMoved();
  const skip = exclude == null ? null : typeof exclude === 'string' ? new Set([exclude]) : new Set(exclude);
  const { x: px, y: py } = toWorld(clientX, clientY);
  /** @type {Entry|null} */
  let top = null;
  for (const entry of registry.values()) {
    const r = entry.record;
    const x = num(r.x, 0);
    if (px < x || px >= x + size(r.w, TEXT_NODE_W)) continue;
    const y = num(r.y, 0);
    if (py < y || skip?.has(r.id)) continue;
    // A view out of the page is far from the visible part, where no point of the board is.
    if (!entry.shown || !entry.view) continue;
    if (py >= y + size(r.h, TEXT_NODE_H) && py >= y + entry.view.offsetHeight) continue;
    if (getComputedStyle(entry.view).pointerEvents === 'none') continue;
    top = entry; // a later view lies on top of an earlier one
  }
  return top?.record ?? null;
}

// --- Selection -------------------------------------------------------------------------------

function mark(id, on) {
  registry.get(id)?.view?.classList.toggle('selected', on);
}

/** Empties the selection. */
export function clearSelected() {
  for (const id of selection) mark(id, false);
  selection.clear();
}

/** Selects every node on the board. */
export function selectAll() {
  for (const id of registry.keys()) {
    if (!selection.has(id)) {
      selection.add(id);
      mark(id, true);
    }
  }
}

/**
 * Replaces the selection; ids not on the board are dropped.
 * @param {Iterable<string>} ids
 */
export function setSelection(ids) {
  const next = new Set();
  for (const id of ids ?? []) if (registry.has(id)) next.add(id);
  for (const id of selection) if (!next.has(id)) mark(id, false);
  for (const id of next) if (!selection.has(id)) mark(id, true);
  selection.clear();
  for (const id of next) selection.add(id);
}

/** Adds a node to the selection or takes it out. */
export function toggleSelected(id) {
  if (!registry.has(id)) return;
  if (selection.delete(id)) mark(id, false);
  else {
    selection.add(id);
    mark(id, true);
  }
}

/** @returns {string[]} the selected ids still on the board, in selection order */
export function selectedIds() {
  return [...selection].filter((id) => registry.has(id));
}

/** @returns {boolean} */
export function isSelected(id) {
  return selection.has(id) && registry.has(id);
}

// --- Marks -----------------------------------------------------------------------------------

/**
 * Marks the search results: `match` on exactly these ids, `match-current` on `currentId`.
 * Only the views whose marks change are touched.
 * @param {Iterable<string>} ids
 * @param {string|null} [currentId]
 */
export function setMatches(ids, currentId = null) {
  const next = new Set(ids ?? []);
  for (const id of matches) if (!next.has(id)) registry.get(id)?.view?.classList.remove('match');
  for (const id of next) if (!matches.has(id)) registry.get(id)?.view?.classList.add('match');
  if (currentMatch !== currentId) {
    if (currentMatch !== null) registry.get(currentMatch)?.view?.classList.remove('match-current');
    if (currentId != null) registry.get(currentId)?.view?.classList.add('match-current');
  }
  matches = next;
  currentMatch = currentId ?? null;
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
  show(owner); // edited in the page, wherever it lies
  openEditor(record, v, clientX, clientY);
}

/** @returns {string|null} the id of the node being edited */
export function editingId() {
  const view = editingView();
  return view ? (entryOfView(view)?.record.id ?? null) : null;
}

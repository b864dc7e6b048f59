// The pointer on the edges: which edge (and which of its handles) it is on, the drag of a
// handle along its node's border, the double click that returns an end to automatic and the
// secondary click. Everything is taken on the edge surface by delegation: one set of listeners
// for the whole board. The drawing belongs to edge.js, which passes in what is needed.

import { anchorPoint, isPlaced, nearestT } from './edgepath.js';
import { DRAG_THRESHOLD, HANDLE_R } from './edgestyle.js';
import { nodeGeometry } from './nodestyle.js';

/**
 * @typedef {import('./edge.js').Entry} Entry
 * @typedef {{x: number, y: number}} Point
 * @typedef {{
 *   getNode: (id: string) => object|null|undefined,
 *   getZoom: () => number,
 *   toWorld: (clientX: number, clientY: number) => Point,
 *   onChange?: (record: object) => void,
 *   onContextMenu?: (record: object, clientX: number, clientY: number) => void,
 *   redraw: (entry: Entry) => void,
 *   showState: (entry: Entry) => void,
 * }} Env
 *   redraw: the curve again from the record and its nodes; showState: the look of the states below
 */

/** @type {Env|null} */
let env = null;
/** @type {{entry: Entry, part: 'line'|'handle'}|null} */
let hovered = null;
/** @type {{entry: Entry, end: 'from'|'to', pointerId: number, x: number, y: number, p0: Point, moved: boolean, stop: AbortController}|null} */
let drag = null;
// Whether the last press on a handle moved it: the platform still counts that press as the
// second click of a double click, which must not undo the drag it just made.
let lastPressMoved = false;

/**
 * Listens on the edge surface until `signal` aborts.
 * @param {SVGSVGElement} svg
 * @param {Env} environment
 * @param {AbortSignal} [signal]
 */
export function wireEdgeGestures(svg, environment, signal) {
  cancelGestures();
  env = environment;
  const opts = { signal };
  svg.addEventListener('pointerdown', onPointerDown, opts);
  svg.addEventListener('pointermove', onHoverMove, opts);
  svg.addEventListener('pointerover', onHoverMove, opts);
  svg.addEventListener('pointerout', onPointerOut, opts);
  svg.addEventListener('dblclick', onDoubleClick, opts);
  svg.addEventListener('contextmenu', onContextMenuEvent, opts);
}

/** @returns {{entry: Entry, part: 'line'|'handle'}|null} the edge under the pointer, and where on it */
export const pointerOn = () => hovered;

/** @returns {Entry|null} the edge whose handle is being dragged (once it has moved) */
export const dragged = () => (drag?.moved ? drag.entry : null);

/** Forgets an edge taken off the board: no drag or hover goes on on it. @param {Entry} entry */
export function forgetEdge(entry) {
  if (drag?.entry === entry) endDrag(false);
  if (hovered?.entry === entry) hovered = null;
}

/** Drops any drag (unreported) and hover: the board is being rebuilt. */
export function cancelGestures() {
  endDrag(false);
  hovered = null;
}

/** @param {Event} e @returns {Entry|null} */
const entryOf = (e) => /** @type {any} */ (e.target)?.edgeEntry ?? null;

/**
 * The end whose handle lies under a screen point, or null on the rest of the line.
 * @param {Entry} entry
 * @returns {'from'|'to'|null}
 */
function endAt(entry, clientX, clientY) {
  if (!entry.curve) return null;
  const p = env.toWorld(clientX, clientY);
  const { p1, p2 } = entry.curve;
  const d1 = Math.hypot(p.x - p1.x, p.y - p1.y);
  const d2 = Math.hypot(p.x - p2.x, p.y - p2.y);
  if (Math.min(d1, d2) > HANDLE_R) return null;
  return d1 <= d2 ? 'from' : 'to';
}

/** Over the hit line: which edge, and whether on a handle. @param {PointerEvent} e */
function onHoverMove(e) {
  if (drag || !env) return;
  const entry = entryOf(e);
  if (!entry) return;
  const part = endAt(entry, e.clientX, e.clientY) ? 'handle' : 'line';
  if (hovered?.entry === entry && hovered.part === part) return;
  const before = hovered?.entry;
  hovered = { entry, part };
  if (before && before !== entry) env.showState(before);
  env.showState(entry);
}

/** @param {PointerEvent} e */
function onPointerOut(e) {
  if (drag || !hovered || entryOf(e) !== hovered.entry) return;
  const { entry } = hovered;
  hovered = null;
  env.showState(entry);
}

const anchorKey = (end) => (end === 'from' ? 'anchorFrom' : 'anchorTo');

/** @param {Entry} entry @param {'from'|'to'} end @returns {[object|null|undefined, object|null|undefined]} */
function endNodes(entry, end) {
  const { record } = entry;
  const { getNode } = env;
  return end === 'from' ? [getNode(record.from), getNode(record.to)] : [getNode(record.to), getNode(record.from)];
}

/** @param {PointerEvent} e */
function onPointerDown(e) {
  const entry = entryOf(e);
  if (!entry || !env || e.button !== 0) return;
  const end = endAt(entry, e.clientX, e.clientY);
  if (!end) return; // a press on the line goes on to the board, which pans
  // A handle's press is its own: the board must not pan under it.
  e.stopPropagation();
  e.preventDefault();
  endDrag(false);
  lastPressMoved = false;
  const [node, other] = endNodes(entry, end);
  if (!node || !other) return;
  const p0 = anchorPoint(nodeGeometry(node), nodeGeometry(other), entry.record[anchorKey(end)]);
  const stop = new AbortController();
  drag = { entry, end, pointerId: e.pointerId, x: e.clientX, y: e.clientY, p0, moved: false, stop };
  try {
    entry.hit.setPointerCapture(e.pointerId);
  } catch {
    // Refused: moves still arrive through the window while the pointer is over the page.
  }
  const opts = { signal: stop.signal };
  window.addEventListener('pointermove', onDragMove, opts);
  window.addEventListener('pointerup', onDragEnd, opts);
  window.addEventListener('pointercancel', onDragEnd, opts);
  entry.hit.addEventListener('lostpointercapture', onDragEnd, opts);
}

/** @param {PointerEvent} e */
function onDragMove(e) {
  if (!drag || e.pointerId !== drag.pointerId) return;
  const dx = e.clientX - drag.x;
  const dy = e.clientY - drag.y;
  // A still click must never turn an automatic anchor into a placed one.
  if (!drag.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
  const { entry, end } = drag;
  const [node] = endNodes(entry, end);
  if (!node) return;
  if (!drag.moved) {
    drag.moved = lastPressMoved = true;
    env.showState(entry);
  }
  const zoom = env.getZoom() || 1;
  const target = { x: drag.p0.x + dx / zoom, y: drag.p0.y + dy / zoom };
  entry.record[anchorKey(end)] = { t: nearestT(nodeGeometry(node), target) };
  env.redraw(entry);
}

/** @param {PointerEvent} e */
function onDragEnd(e) {
  if (drag && e.pointerId === drag.pointerId) endDrag(true);
}

/** Ends a handle drag; reports the record when the handle moved and `report` is set. */
function endDrag(report) {
  const d = drag;
  if (!d) return;
  drag = null;
  d.stop.abort();
  try {
    if (d.entry.hit.hasPointerCapture(d.pointerId)) d.entry.hit.releasePointerCapture(d.pointerId);
  } catch {
    // The pointer is gone already.
  }
  env?.showState(d.entry);
  if (report && d.moved) env?.onChange?.(d.entry.record);
}

/** A double click on a handle returns that end to automatic. @param {MouseEvent} e */
function onDoubleClick(e) {
  const entry = env && entryOf(e);
  const end = entry && endAt(entry, e.clientX, e.clientY);
  if (!end) return; // on the line it reaches the board like one on the empty board
  // Stopped here: on the board it would create a note.
  e.stopPropagation();
  e.preventDefault();
  const key = anchorKey(end);
  if (lastPressMoved || !isPlaced(entry.record[key])) return;
  entry.record[key] = null;
  env.redraw(entry);
  env.onChange?.(entry.record);
}

/** @param {MouseEvent} e */
function onContextMenuEvent(e) {
  const entry = entryOf(e);
  if (!entry || !env) return;
  e.preventDefault();
  e.stopPropagation();
  env.onContextMenu?.(entry.record, e.clientX, e.clientY);
}

// The edges of the board ("frecce"): every edge on one vector surface under the node layer, so
// that nodes cover the edges' ends. Each edge is a curve between the borders of its two nodes
// with its colour, width, dash and caps, a wide invisible hit line and two handles that slide
// its ends along the node borders. The module holds the controller's own edge records, changes
// them in place during a handle drag and reports through the hooks given at init; it stores
// nothing.
//
// Moving a node redraws only that node's edges, found through an index node id → edges, and
// nothing here reads layout during a gesture: boards of thousands of edges stay fluid.

import { anchorPoint, ghostPath, isPlaced, nearestT, pathBetween } from './edgepath.js';
import { DRAG_THRESHOLD, HANDLE_R, edgeLook } from './edgestyle.js';
import { nodeGeometry } from './nodestyle.js';
import { getZoom as boardZoom } from './board.js';

const SVG = 'http://www.w3.org/2000/svg';
const CAP_ID = { arrow: 'edge-cap-arrow', circle: 'edge-cap-circle', square: 'edge-cap-square' };
const GHOST_COLOR = 'var(--accent)';

/**
 * @typedef {{t: number} | null} Anchor
 * @typedef {{id: string, from: string, to: string, style: object, anchorFrom: Anchor, anchorTo: Anchor}} EdgeRecord
 * @typedef {{
 *   record: EdgeRecord, g: SVGGElement, hit: SVGPathElement, line: SVGPathElement,
 *   hFrom: SVGCircleElement, hTo: SVGCircleElement, from: unknown, to: unknown, d: string,
 * }} Entry
 */

/** @type {SVGSVGElement|null} */
let svg = null;
/** @type {SVGGElement|null} */
let items = null;
/** @type {SVGGElement|null} */
let ghostLayer = null;
/** @type {SVGDefsElement|null} */
let defs = null;
/** @type {SVGGElement|null} */
let proto = null;
/** @type {(id: string) => object|null|undefined} */
let getNode = () => null;
let hooks = {};
/** @type {() => number} */
let zoomOf = boardZoom;

// Registry: id → entries (a file may repeat an id: each copy is drawn and kept), insertion
// order across all of them, and the index node id → entries touching it.
/** @type {Map<unknown, Entry[]>} */
const byId = new Map();
/** @type {Set<Entry>} */
const order = new Set();
/** @type {Map<unknown, Set<Entry>>} */
const byNode = new Map();
/** @type {SVGPathElement|null} */
let ghost = null;
/** @type {Entry|null} */
let selected = null;
/** @type {{entry: Entry, end: 'from'|'to', pointerId: number, x: number, y: number, p0: {x: number, y: number}, moved: boolean, handle: Element, stop: AbortController}|null} */
let drag = null;

/**
 * Takes the edge surface: the `<svg>` layer of the world container under the nodes (or an
 * element to create it in), makes room for the cap shapes, and wires the pointer on it.
 * @param {Element} surface
 * @param {(id: string) => object|null|undefined} nodeGetter node id → live node record or none
 * @param {{
 *   onContextMenu?: (record: EdgeRecord, clientX: number, clientY: number) => void,
 *   onChange?: (record: EdgeRecord) => void,
 *   getZoom?: () => number,
 *   signal?: AbortSignal,
 * }} [options] getZoom defaults to the board viewport's zoom; everything wired here is
 *   removed when `signal` aborts.
 */
export function initEdges(surface, nodeGetter, { onContextMenu, onChange, getZoom, signal } = {}) {
  clearEdges();
  svg = surface instanceof SVGSVGElement ? surface : surface.appendChild(el('svg'));
  svg.classList.add('edge-surface');
  svg.setAttribute('aria-hidden', 'true');
  svg.replaceChildren();
  defs = /** @type {SVGDefsElement} */ (svg.appendChild(el('defs')));
  capColors.clear();
  items = /** @type {SVGGElement} */ (svg.appendChild(el('g', { class: 'edge-items' })));
  ghostLayer = /** @type {SVGGElement} */ (svg.appendChild(el('g', { class: 'edge-ghosts' })));
  proto = edgePrototype();
  getNode = nodeGetter;
  hooks = { onContextMenu, onChange };
  zoomOf = getZoom ?? boardZoom;

  svg.addEventListener('pointerdown', onPointerDown, { signal });
  svg.addEventListener('dblclick', onDoubleClick, { signal });
  svg.addEventListener('contextmenu', onContextMenuEvent, { signal });
  signal?.addEventListener('abort', () => {
    clearEdges();
    svg?.replaceChildren();
    svg = items = ghostLayer = defs = null;
  });
}

/** Removes every edge and the ghost; the cap shapes stay. */
export function clearEdges() {
  endDrag(false);
  byId.clear();
  order.clear();
  byNode.clear();
  selected = null;
  items?.replaceChildren();
  hideGhost();
}

/**
 * Draws a new edge. Its nodes should already be on the board; an edge whose nodes are missing
 * is kept but not drawn until `update` finds them.
 * @param {EdgeRecord} record
 * @returns {EdgeRecord}
 */
export function addEdge(record) {
  items?.append(build(record).g);
  return record;
}

/**
 * `addEdge` for a whole list, inserted into the page in one go (a board opening).
 * @param {EdgeRecord[]} records
 */
export function addEdges(records) {
  if (!items) return;
  const batch = document.createDocumentFragment();
  for (const record of records) batch.append(build(record).g);
  items.append(batch);
}

/** @param {string} id */
export function removeEdge(id) {
  const list = byId.get(id);
  if (!list) return;
  byId.delete(id);
  for (const entry of list) {
    if (drag?.entry === entry) endDrag(false);
    if (selected === entry) selected = null;
    order.delete(entry);
    unindex(entry);
    entry.g.remove();
  }
}

/**
 * Binds the edge of `record.id` to `record` (it may be a new object) and draws its colour,
 * width, dash, caps, hit width and curve again.
 * @param {EdgeRecord} record
 */
export function applyStyle(record) {
  const list = byId.get(record?.id);
  if (!list) return;
  const entry = list.find((e) => e.record === record) ?? list[0];
  entry.record = record;
  reindex(entry);
  paint(entry);
  draw(entry);
}

/**
 * Recomputes the curve and the handles of an edge from its current nodes and anchors. With a
 * node missing nothing changes: the edge goes away with its node.
 * @param {string} id
 */
export function update(id) {
  for (const entry of byId.get(id) ?? []) draw(entry);
}

/**
 * `update` of every edge leaving or reaching a node: at every step of a node move or resize.
 * @param {string} nodeId
 */
export function updateFor(nodeId) {
  for (const entry of byNode.get(nodeId) ?? []) draw(entry);
}

/** `update` of every edge. */
export function updateAll() {
  for (const entry of order) draw(entry);
}

/**
 * @param {string} id
 * @returns {EdgeRecord|null} the live record
 */
export function getRecord(id) {
  return byId.get(id)?.[0].record ?? null;
}

/** @returns {EdgeRecord[]} the live records in insertion order */
export function allRecords() {
  return [...order].map((e) => e.record);
}

/**
 * Marks one edge as the one being worked on (its handles fully shown), or none.
 * @param {string|null} id
 */
export function selectEdge(id) {
  selected?.g.classList.remove('selected');
  selected = id == null ? null : (byId.get(id)?.[0] ?? null);
  selected?.g.classList.add('selected');
}

/** Starts the ghost of a connection being made, replacing any previous one. */
export function showGhost() {
  hideGhost();
  if (!ghostLayer) return;
  ghost = /** @type {SVGPathElement} */ (el('path', { class: 'edge-ghost', 'marker-end': capRef('arrow', GHOST_COLOR) }));
  ghostLayer.append(ghost);
}

/**
 * Draws the ghost from the side of `fromRec` facing the world point to that point.
 * @param {object|null} fromRec the node the connection starts from
 * @param {number} wx
 * @param {number} wy
 */
export function moveGhost(fromRec, wx, wy) {
  if (!ghost || !fromRec || !Number.isFinite(wx) || !Number.isFinite(wy)) return;
  ghost.setAttribute('d', ghostPath(nodeGeometry(fromRec), wx, wy));
}

/** Removes the ghost. */
export function hideGhost() {
  ghost?.remove();
  ghost = null;
}

/** @returns {SVGSVGElement|null} the edge surface: each `.edge-line` carries what printing needs */
export function getSurface() {
  return svg;
}

/**
 * @returns {SVGDefsElement|null} the cap shapes (markers, one copy per colour in use) that the
 *   lines' marker-start and marker-end name, for copying into a print
 */
export function getCapShapes() {
  return defs;
}

// ——— building and drawing ———

/** @param {string} name @param {Record<string, string|number>} [attrs] */
function el(name, attrs = {}) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  return node;
}

// The caps, in stroke widths, so they scale with the line that uses them and with its hover
// width; the start end turns them by 180°, so a start arrow points back into the `from` node.
// The web view cannot fill a marker with the stroke of the line using it (context-stroke), so
// each shape gets one copy per colour in use, made on first need: a board has a handful of
// colours, and a new edge of a known colour costs nothing.
const CAP_SHAPES = {
  // Tip exactly on the end point.
  arrow: { size: 5, ref: [5, 2.5], shape: () => el('path', { d: 'M0 0L5 2.5L0 5z' }) },
  // Disc and square centred on the end point.
  circle: { size: 3.2, ref: [1.6, 1.6], shape: () => el('circle', { cx: 1.6, cy: 1.6, r: 1.6 }) },
  square: { size: 2.88, ref: [1.44, 1.44], shape: () => el('rect', { width: 2.88, height: 2.88 }) },
};

/** @type {Map<string, number>} colour → number of its cap copies */
const capColors = new Map();

/**
 * The reference of a cap shape filled with a colour, defining that colour's copies on first use.
 * @param {'arrow'|'circle'|'square'} cap
 * @param {string} color a colour already checked as such
 * @returns {string} url(#…)
 */
function capRef(cap, color) {
  let n = capColors.get(color);
  if (n === undefined) {
    n = capColors.size;
    capColors.set(color, n);
    for (const [name, { size, ref, shape }] of Object.entries(CAP_SHAPES)) {
      const m = el('marker', {
        id: `${CAP_ID[name]}-${n}`,
        class: 'edge-cap',
        'data-cap': name,
        'data-color': color,
        viewBox: `0 0 ${size} ${size}`,
        markerWidth: size,
        markerHeight: size,
        refX: ref[0],
        refY: ref[1],
        markerUnits: 'strokeWidth',
        orient: 'auto-start-reverse',
      });
      const body = shape();
      body.style.fill = color;
      m.append(body);
      defs?.append(m);
    }
  }
  return `url(#${CAP_ID[cap]}-${n})`;
}

// One edge's elements, cloned for each edge: cheaper than building four elements every time.
// The hit line lies first so that `.edge-hit:hover + .edge-line` can widen the line; the line
// ignores the pointer, so its place above the hit line changes nothing.
function edgePrototype() {
  const g = el('g', { class: 'edge undrawn' });
  g.append(
    el('path', { class: 'edge-hit' }),
    el('path', { class: 'edge-line' }),
    el('circle', { class: 'edge-handle', 'data-end': 'from', r: HANDLE_R }),
    el('circle', { class: 'edge-handle', 'data-end': 'to', r: HANDLE_R }),
  );
  return g;
}

/** @param {EdgeRecord} record @returns {Entry} */
function build(record) {
  const g = /** @type {SVGGElement} */ (proto.cloneNode(true));
  const [hit, line, hFrom, hTo] = /** @type {any} */ (g.children);
  const entry = { record, g, hit, line, hFrom, hTo, from: undefined, to: undefined, d: '' };
  /** @type {any} */ (g).edgeEntry = entry;
  const list = byId.get(record.id);
  if (list) list.push(entry);
  else byId.set(record.id, [entry]);
  order.add(entry);
  reindex(entry);
  paint(entry);
  draw(entry);
  return entry;
}

/** Keeps the node index in step with the record's ends. @param {Entry} entry */
function reindex(entry) {
  const { from, to } = entry.record;
  if (entry.from === from && entry.to === to && byNode.get(from)?.has(entry)) return;
  unindex(entry);
  entry.from = from;
  entry.to = to;
  for (const id of [from, to]) {
    let set = byNode.get(id);
    if (!set) byNode.set(id, (set = new Set()));
    set.add(entry);
  }
}

/** @param {Entry} entry */
function unindex(entry) {
  for (const id of [entry.from, entry.to]) {
    const set = byNode.get(id);
    set?.delete(entry);
    if (set?.size === 0) byNode.delete(id);
  }
}

/** Colour, width, dash, caps and hit width from the record's style. @param {Entry} entry */
function paint(entry) {
  const { record, line, hit, g } = entry;
  const look = edgeLook(record.style);
  line.style.stroke = look.color;
  line.setAttribute('stroke-width', String(look.width));
  setOrRemove(line, 'stroke-dasharray', look.dashArray);
  setOrRemove(line, 'marker-start', look.capStart === 'none' ? null : capRef(look.capStart, look.color));
  setOrRemove(line, 'marker-end', look.capEnd === 'none' ? null : capRef(look.capEnd, look.color));
  hit.setAttribute('stroke-width', String(look.hitWidth));
  // What printing reads back from each line, as drawn.
  g.dataset.id = String(record.id);
  const data = line.dataset;
  data.from = String(record.from);
  data.to = String(record.to);
  data.color = look.color;
  data.width = String(look.width);
  data.dash = look.dash;
  data.capStart = look.capStart;
  data.capEnd = look.capEnd;
}

function setOrRemove(node, name, value) {
  if (value === null) node.removeAttribute(name);
  else node.setAttribute(name, value);
}

/**
 * The curve and handles from the current node records; nothing when a node is missing.
 * @param {Entry} entry
 */
function draw(entry) {
  const { record } = entry;
  const a = getNode(record.from);
  const b = getNode(record.to);
  if (!a || !b) return;
  const p = pathBetween(nodeGeometry(a), nodeGeometry(b), record.anchorFrom, record.anchorTo);
  if (p.d === entry.d) return;
  entry.d = p.d;
  entry.hit.setAttribute('d', p.d);
  entry.line.setAttribute('d', p.d);
  entry.hFrom.setAttribute('cx', String(p.p1.x));
  entry.hFrom.setAttribute('cy', String(p.p1.y));
  entry.hTo.setAttribute('cx', String(p.p2.x));
  entry.hTo.setAttribute('cy', String(p.p2.y));
  if (entry.g.classList.contains('undrawn')) entry.g.classList.remove('undrawn');
}

// ——— pointer ———

/** @param {Event} e @returns {Entry|null} */
function entryOf(e) {
  const g = /** @type {Element} */ (e.target)?.closest?.('.edge');
  return g ? (/** @type {any} */ (g).edgeEntry ?? null) : null;
}

/** @param {Entry} entry @param {'from'|'to'} end */
function endNodes(entry, end) {
  const { record } = entry;
  return end === 'from' ? [getNode(record.from), getNode(record.to)] : [getNode(record.to), getNode(record.from)];
}

const anchorKey = (end) => (end === 'from' ? 'anchorFrom' : 'anchorTo');

/** @param {PointerEvent} e */
function onPointerDown(e) {
  const handle = /** @type {Element} */ (e.target)?.closest?.('.edge-handle');
  if (!handle) return; // a press on the line goes on to the board, which pans
  const entry = entryOf(e);
  if (!entry || e.button !== 0) return;
  // A handle's press is its own: the board must not pan under it.
  e.stopPropagation();
  e.preventDefault();
  const end = /** @type {'from'|'to'} */ (handle.getAttribute('data-end'));
  const [node, other] = endNodes(entry, end);
  if (!node || !other) return;
  endDrag(false);
  const p0 = anchorPoint(nodeGeometry(node), nodeGeometry(other), entry.record[anchorKey(end)]);
  const stop = new AbortController();
  drag = { entry, end, pointerId: e.pointerId, x: e.clientX, y: e.clientY, p0, moved: false, handle, stop };
  try {
    handle.setPointerCapture(e.pointerId);
  } catch {
    // Refused: moves still arrive through the window while the pointer is over the page.
  }
  const opts = { signal: stop.signal };
  window.addEventListener('pointermove', onDragMove, opts);
  window.addEventListener('pointerup', onDragEnd, opts);
  window.addEventListener('pointercancel', onDragEnd, opts);
  handle.addEventListener('lostpointercapture', onDragEnd, opts);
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
    drag.moved = true;
    entry.g.classList.add('dragging');
  }
  const zoom = zoomOf() || 1;
  const target = { x: drag.p0.x + dx / zoom, y: drag.p0.y + dy / zoom };
  entry.record[anchorKey(end)] = { t: nearestT(nodeGeometry(node), target) };
  draw(entry);
}

/** @param {PointerEvent} e */
function onDragEnd(e) {
  if (!drag || (e.pointerId !== undefined && e.pointerId !== drag.pointerId)) return;
  endDrag(true);
}

/** Ends a handle drag; reports the record when the handle moved and `report` is set. */
function endDrag(report) {
  const d = drag;
  if (!d) return;
  drag = null;
  d.stop.abort();
  d.entry.g.classList.remove('dragging');
  try {
    if (d.handle.hasPointerCapture(d.pointerId)) d.handle.releasePointerCapture(d.pointerId);
  } catch {
    // The pointer is gone already.
  }
  if (report && d.moved) hooks.onChange?.(d.entry.record);
}

/** A double click on a handle returns that end to automatic. @param {MouseEvent} e */
function onDoubleClick(e) {
  const handle = /** @type {Element} */ (e.target)?.closest?.('.edge-handle');
  if (!handle) return; // on the line it reaches the board like one on the empty board
  const entry = entryOf(e);
  if (!entry) return;
  // Stopped here: on the board it would create a note.
  e.stopPropagation();
  e.preventDefault();
  const key = anchorKey(/** @type {'from'|'to'} */ (handle.getAttribute('data-end')));
  if (!isPlaced(entry.record[key])) return;
  entry.record[key] = null;
  draw(entry);
  hooks.onChange?.(entry.record);
}

/** @param {MouseEvent} e */
function onContextMenuEvent(e) {
  const entry = entryOf(e);
  if (!entry) return;
  e.preventDefault();
  e.stopPropagation();
  hooks.onContextMenu?.(entry.record, e.clientX, e.clientY);
}

// The edges of the board ("frecce"): every edge on one vector surface under the node layer, so
// that nodes cover the edges' ends. Each edge is a curve between the borders of its two nodes
// with its colour, width, dash and caps, a wide invisible hit line and two handles that slide
// its ends along the node borders. The module holds the controller's own edge records, changes
// them in place during a handle drag and reports through the hooks given at init; it stores
// nothing.
//
// Built for boards of thousands of edges:
// - moving a node redraws only that node's edges, found through an index node id → edges;
// - no layout is read during a drag;
// - no SVG markers: in this web view a path carrying markers makes every change relayout all
//   of them, so a drag step would cost the whole board. Caps are small filled shapes computed
//   with the curve;
// - two elements per edge, its line and its hit line: the hit line also takes the handles'
//   presses (its round ends cover the discs), and caps and handle discs are batched by cell
//   of the board (edgebatch.js). The edge the pointer is on, the one being dragged and the
//   selected one are drawn again on top at full strength.

import { cellOf, createBatch } from './edgebatch.js';
import { cancelGestures, dragged, forgetEdge, pointerOn, wireEdgeGestures } from './edgegesture.js';
import { capsPath, discsPath, ghostPath, pathBetween } from './edgepath.js';
import { HANDLE_R, HOVER_WIDTH, edgeLook } from './edgestyle.js';
import { EDGE_STYLE } from '../model.js';
import { nodeGeometry } from './nodestyle.js';
import { getZoom as boardZoom, toWorld as boardToWorld } from './board.js';

const SVG = 'http://www.w3.org/2000/svg';
/** Width of the ghost line; its arrow is sized on the width like any cap. */
const GHOST_WIDTH = 1.5;
/** The look the style sheet draws; an edge's own line says only how it differs. */
const DEFAULT_LOOK = edgeLook(EDGE_STYLE);

/**
 * @typedef {{t: number} | null} Anchor
 * @typedef {{id: string, from: string, to: string, style: object, anchorFrom: Anchor, anchorTo: Anchor}} EdgeRecord
 * @typedef {{x: number, y: number}} Point
 * @typedef {{
 *   record: EdgeRecord, line: SVGPathElement, hit: SVGPathElement, from: unknown, to: unknown,
 *   d: string, curve: {p1: Point, c1: Point, c2: Point, p2: Point}|null,
 *   look: ReturnType<typeof edgeLook>, discs: string,
 * }} Entry
 */

const isRecord = (v) => v !== null && typeof v === 'object';

/** @type {SVGSVGElement|null} */
let svg = null;
/** @type {SVGGElement|null} */
let items = null;
/** @type {SVGGElement|null} */
let ghostLayer = null;
/** @type {{caps: SVGPathElement, handles: SVGPathElement}|null} */
let hot = null;
/** @type {ReturnType<typeof createBatch>|null} */
let capsBatch = null;
/** @type {ReturnType<typeof createBatch>|null} */
let handlesBatch = null;
/** @type {(id: string) => object|null|undefined} */
let getNode = () => null;

// Registry: id → entries (a file may repeat an id: each copy is drawn and kept), insertion
// order across all of them, and the index node id → entries touching it.
/** @type {Map<unknown, Entry[]>} */
const byId = new Map();
/** @type {Set<Entry>} */
const order = new Set();
/** @type {Map<unknown, Set<Entry>>} */
const byNode = new Map();
/** @type {{line: SVGPathElement, caps: SVGPathElement}|null} */
let ghost = null;
/** @type {Entry|null} */
let selected = null;

/**
 * Takes the edge surface: the `<svg>` layer of the world container under the nodes (or an
 * element to create it in), and wires the pointer on it.
 * @param {Element} surface
 * @param {(id: string) => object|null|undefined} nodeGetter node id → live node record or none
 * @param {{
 *   onContextMenu?: (record: EdgeRecord, clientX: number, clientY: number) => void,
 *   onChange?: (record: EdgeRecord) => void,
 *   getZoom?: () => number,
 *   toWorld?: (clientX: number, clientY: number) => Point,
 *   signal?: AbortSignal,
 * }} [options] getZoom and toWorld default to the board viewport's; everything wired here is
 *   removed when `signal` aborts.
 */
export function initEdges(surface, nodeGetter, { onContextMenu, onChange, getZoom, toWorld, signal } = {}) {
  clearEdges();
  svg = surface instanceof SVGSVGElement ? surface : surface.appendChild(el('svg'));
  svg.classList.add('edge-surface');
  svg.setAttribute('aria-hidden', 'true');
  items = el('g', { class: 'edge-items' });
  const capsLayer = el('g', { class: 'edge-caps-layer' });
  const handlesLayer = el('g', { class: 'edge-handles-layer' });
  hot = { caps: el('path', { class: 'edge-caps' }), handles: el('path', { class: 'edge-handles hot' }) };
  ghostLayer = el('g', { class: 'edge-ghosts' });
  svg.replaceChildren(items, capsLayer, handlesLayer, hot.caps, hot.handles, ghostLayer);
  capsBatch = createBatch(capsLayer, 'edge-caps');
  handlesBatch = createBatch(handlesLayer, 'edge-handles');
  getNode = nodeGetter;
  const redraw = (entry) => {
    draw(entry);
    flush();
  };
  wireEdgeGestures(
    svg,
    {
      getNode,
      getZoom: getZoom ?? boardZoom,
      toWorld: toWorld ?? boardToWorld,
      onChange,
      onContextMenu,
      redraw,
      showState,
    },
    signal,
  );
  signal?.addEventListener('abort', () => {
    clearEdges();
    svg?.replaceChildren();
    svg = items = ghostLayer = hot = capsBatch = handlesBatch = null;
  });
}

/** Removes every edge and the ghost. */
export function clearEdges() {
  cancelGestures();
  byId.clear();
  order.clear();
  byNode.clear();
  selected = null;
  items?.replaceChildren();
  capsBatch?.clear();
  handlesBatch?.clear();
  drawHot();
  hideGhost();
}

/**
 * Draws a new edge. Its nodes should already be on the board; an edge whose nodes are missing
 * is kept but not drawn until `update` finds them.
 * @param {EdgeRecord} record
 * @returns {EdgeRecord}
 */
export function addEdge(record) {
  if (!items || !isRecord(record)) return record;
  const entry = build(record);
  items.append(entry.line, entry.hit);
  flush();
  return record;
}

/**
 * `addEdge` for a whole list, inserted into the page in one go (a board opening).
 * @param {EdgeRecord[]} records
 */
export function addEdges(records) {
  if (!items) return;
  const batch = document.createDocumentFragment();
  for (const record of records) {
    if (!isRecord(record)) continue;
    const entry = build(record);
    batch.append(entry.line, entry.hit);
  }
  items.append(batch);
  flush();
}

/** @param {string} id */
export function removeEdge(id) {
  const list = byId.get(id);
  if (!list) return;
  byId.delete(id);
  for (const entry of list) {
    forgetEdge(entry);
    if (selected === entry) selected = null;
    order.delete(entry);
    unindex(entry);
    entry.line.remove();
    entry.hit.remove();
    capsBatch?.set(entry, '');
    handlesBatch?.set(entry, '');
  }
  drawHot();
  flush();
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
  flush();
}

/**
 * Recomputes the curve and the handles of an edge from its current nodes and anchors. With a
 * node missing nothing changes: the edge goes away with its node.
 * @param {string} id
 */
export function update(id) {
  for (const entry of byId.get(id) ?? []) draw(entry);
  flush();
}

/**
 * `update` of every edge leaving or reaching a node: at every step of a node move or resize.
 * @param {string} nodeId
 */
export function updateFor(nodeId) {
  for (const entry of byNode.get(nodeId) ?? []) draw(entry);
  flush();
}

/** `update` of every edge. */
export function updateAll() {
  for (const entry of order) draw(entry);
  flush();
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
  selected = id == null ? null : (byId.get(id)?.[0] ?? null);
  drawHot();
}

/** Starts the ghost of a connection being made, replacing any previous one. */
export function showGhost() {
  hideGhost();
  if (!ghostLayer) return;
  ghost = { line: el('path', { class: 'edge-ghost' }), caps: el('path', { class: 'edge-ghost-cap' }) };
  ghostLayer.append(ghost.line, ghost.caps);
}

/**
 * Draws the ghost from the side of `fromRec` facing the world point to that point, with an
 * arrow at the point.
 * @param {object|null} fromRec the node the connection starts from
 * @param {number} wx
 * @param {number} wy
 */
export function moveGhost(fromRec, wx, wy) {
  if (!ghost || !fromRec || !Number.isFinite(wx) || !Number.isFinite(wy)) return;
  const { d, p1, p2 } = ghostPath(nodeGeometry(fromRec), wx, wy);
  ghost.line.setAttribute('d', d);
  ghost.caps.setAttribute('d', capsPath({ p1, c1: p1, c2: p1, p2 }, 'none', 'arrow', GHOST_WIDTH));
}

/** Removes the ghost. */
export function hideGhost() {
  ghost?.line.remove();
  ghost?.caps.remove();
  ghost = null;
}

/** @returns {SVGSVGElement|null} the edge surface */
export function getSurface() {
  return svg;
}

/**
 * Every drawn edge as printing needs it, in drawing order: its ends, its curve, and its look as
 * drawn (a stored value that is not usable shows as the default): colour, width, dash and the
 * dash pattern, caps, and both caps as one filled path in the line's colour.
 * @returns {{id: string, from: string, to: string, d: string, color: string, width: number, dash: string, dashArray: string|null, capStart: string, capEnd: string, caps: string}[]}
 */
export function edgeDrawings() {
  const out = [];
  for (const { record, curve, d, look } of order) {
    if (!curve) continue;
    const { color, width, dash, dashArray, capStart, capEnd } = look;
    const caps = capsPath(curve, capStart, capEnd, width);
    out.push({
      id: record.id,
      from: record.from,
      to: record.to,
      d,
      color,
      width,
      dash,
      dashArray,
      capStart,
      capEnd,
      caps,
    });
  }
  return out;
}

// ——— building and drawing ———

/** @param {string} name @param {Record<string, string|number>} [attrs] */
function el(name, attrs = {}) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  return /** @type {any} */ (node);
}

// The two elements of an edge, cloned for each one: cheaper than building them every time.
// Drawn in this order, so a later edge lies above an earlier one; only the hit line takes the
// pointer.
let proto = null;
function prototypes() {
  proto ??= ['edge-line', 'edge-hit'].map((cls) => el('path', { class: cls }));
  return proto.map((p) => p.cloneNode(false));
}

/** @param {EdgeRecord} record @returns {Entry} */
function build(record) {
  const [line, hit] = prototypes();
  /** @type {Entry} */
  const entry = {
    record,
    line,
    hit,
    from: undefined,
    to: undefined,
    d: '',
    curve: null,
    look: DEFAULT_LOOK,
    discs: '',
  };
  hit.edgeEntry = entry;
  line.setAttribute('data-id', String(record.id));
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

/**
 * Colour, width, dash and hit width from the record's style. The style sheet draws the default
 * look, so a board of default edges writes almost nothing per edge.
 * @param {Entry} entry
 */
function paint(entry) {
  const { record, line, hit } = entry;
  const was = entry.look;
  const look = edgeLook(record.style);
  entry.look = look;
  // Only what changed is written: a new edge starts from the default look.
  if (look.color !== was.color) line.style.stroke = look.color === EDGE_STYLE.color ? '' : look.color;
  if (look.width !== was.width) line.style.strokeWidth = look.width === EDGE_STYLE.width ? '' : `${look.width}px`;
  if (look.hitWidth !== was.hitWidth)
    hit.style.strokeWidth = look.hitWidth === DEFAULT_LOOK.hitWidth ? '' : `${look.hitWidth}px`;
  if (look.dashArray !== was.dashArray) {
    if (look.dashArray === null) line.removeAttribute('stroke-dasharray');
    else line.setAttribute('stroke-dasharray', look.dashArray);
  }
  drawShapes(entry);
}

/**
 * The curve from the current node records; nothing when a node is missing.
 * @param {Entry} entry
 */
function draw(entry) {
  const { record } = entry;
  const a = getNode(record.from);
  const b = getNode(record.to);
  if (!a || !b) return;
  const curve = pathBetween(nodeGeometry(a), nodeGeometry(b), record.anchorFrom, record.anchorTo);
  const { d, p1, p2 } = curve;
  if (d === entry.d) return;
  entry.d = d;
  entry.curve = curve;
  entry.line.setAttribute('d', d);
  entry.hit.setAttribute('d', d);
  entry.discs = discsPath(p1, p2, HANDLE_R);
  drawShapes(entry);
}

/** Caps and handle discs of an edge into their batches; the hot ones again on top. */
function drawShapes(entry) {
  const { curve, look } = entry;
  if (!curve || !capsBatch || !handlesBatch) return;
  const cell = cellOf((curve.p1.x + curve.p2.x) / 2, (curve.p1.y + curve.p2.y) / 2);
  // While the pointer is on the line its caps are drawn on top at the hover width instead.
  const caps = onLine(entry) ? '' : capsPath(curve, look.capStart, look.capEnd, look.width);
  capsBatch.set(entry, caps, cell, look.color);
  handlesBatch.set(entry, entry.discs, cell);
  if (isHot(entry)) drawHot();
}

const onLine = (entry) => pointerOn()?.entry === entry && pointerOn().part === 'line';
const isHot = (entry) => pointerOn()?.entry === entry || dragged() === entry || selected === entry;

/**
 * On top of every edge: the handles of the edge the pointer is on, of the one being dragged and
 * of the selected one at full strength, and the caps of the line under the pointer at the hover
 * width, so that they follow the line.
 */
function drawHot() {
  if (!hot) return;
  const on = pointerOn()?.entry;
  const lit = new Set([on, dragged(), selected].filter((e) => e?.curve));
  hot.handles.setAttribute('d', [...lit].map((e) => e.discs).join(''));
  const entry = on && onLine(on) && on.curve ? on : null;
  if (!entry) {
    hot.caps.setAttribute('d', '');
    return;
  }
  const { look, curve } = entry;
  hot.caps.style.fill = look.color;
  hot.caps.setAttribute('d', capsPath(curve, look.capStart, look.capEnd, HOVER_WIDTH));
}

function flush() {
  capsBatch?.flush();
  handlesBatch?.flush();
}

/**
 * The look of the pointer's states: the line 3 wide while the pointer is on it (the caps
 * follow), the handles fully shown while it is on the edge, during a drag or while the edge is
 * selected, and the hand over a handle.
 * @param {Entry} entry
 */
function showState(entry) {
  const on = pointerOn();
  entry.line.classList.toggle('hover', onLine(entry));
  entry.hit.classList.toggle('on-handle', on?.entry === entry && on.part === 'handle');
  entry.hit.classList.toggle('dragging', dragged() === entry);
  drawShapes(entry);
  drawHot();
  flush();
}

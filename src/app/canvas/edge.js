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
//   selected one are drawn again on top at full strength;
// - on a large board only the edges near the visible part are in the page (keeper.js): every
//   curve is known by a box that surely holds it, the curve itself is computed when the edge is
//   shown (or printed), and an edge's elements are built, and its caps and discs batched, only
//   while its box meets that part.
// The ghost of a connection being made is drawn in edgeghost.js, in a layer of this surface.

import { cancelGestures, dragged, forgetEdge, pointerOn, wireEdgeGestures } from './edgegesture.js';
import { boxOf, capsPath, pathBetween, widerBox } from './edgepath.js';
import { HANDLE_R, edgeLook } from './edgestyle.js';
import { DEFAULT_LOOK, elementsOf, paintElements, svgEl as el } from './edgeview.js';
import {
  clearShapes,
  drawHot,
  drawShapes,
  eraseShapes,
  flush,
  flushSoon,
  onLine,
  setShapeLayers,
} from './edgeshapes.js';
import { nodeGeometry } from './nodestyle.js';
import { getZoom as boardZoom, toWorld as boardToWorld } from './board.js';
import { CULL_STEP } from './cull.js';
import { keepInPage } from './keeper.js';
import { hideGhost, setGhostLayer } from './edgeghost.js';

/**
 * @typedef {{t: number} | null} Anchor
 * @typedef {{id: string, from: string, to: string, style: object, anchorFrom: Anchor, anchorTo: Anchor}} EdgeRecord
 * @typedef {{x: number, y: number}} Point
 * @typedef {{
 *   record: EdgeRecord, line: SVGPathElement|null, hit: SVGPathElement|null, from: unknown, to: unknown,
 *   d: string, curve: {p1: Point, c1: Point, c2: Point, p2: Point}|null,
 *   box: import('./cull.js').Rect|null, shown: boolean, stale: boolean,
 *   look: ReturnType<typeof edgeLook>, painted: ReturnType<typeof edgeLook>, discs: string,
 * }} Entry line and hit are built when the edge is first shown; `painted` is the look written
 *   on them; `box` holds the curve with its caps, handles and hit line; `stale`: the curve
 *   waits to be computed from the nodes as they are now (the box is a wider one meanwhile)
 */

const isRecord = (v) => v !== null && typeof v === 'object';

/** @type {SVGSVGElement|null} */
let svg = null;
/** @type {SVGGElement|null} */
let items = null;
/** @type {(id: string) => object|null|undefined} */
let getNode = () => null;

// Registry: id → entries (a file may repeat an id: each copy is drawn and kept), the drawing
// order across all of them (`keep.order`), and the index node id → entries touching it.
/** @type {Map<unknown, Entry[]>} */
const byId = new Map();
/** @type {Map<unknown, Set<Entry>>} */
const byNode = new Map();
/** @type {Entry|null} */
let selected = null;
/** @type {AbortController|null} */
let following = null;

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
  const hotCaps = el('path', { class: 'edge-caps' });
  const hotHandles = el('path', { class: 'edge-handles hot' });
  const ghostLayer = el('g', { class: 'edge-ghosts' });
  svg.replaceChildren(items, capsLayer, handlesLayer, hotCaps, hotHandles, ghostLayer);
  setGhostLayer(ghostLayer);
  setShapeLayers({ caps: capsLayer, handles: handlesLayer, hotCaps, hotHandles }, () => selected);
  getNode = nodeGetter;
  following?.abort();
  following = new AbortController();
  const own = following;
  signal?.addEventListener('abort', () => own.abort(), { once: true });
  keep.follow(svg, own.signal);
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
    setGhostLayer(null);
    keep.forget();
    setShapeLayers(null);
    svg = items = null;
  });
}

/** Removes every edge and the ghost. */
export function clearEdges() {
  cancelGestures();
  byId.clear();
  keep.clear();
  byNode.clear();
  selected = null;
  items?.replaceChildren();
  clearShapes();
  drawHot();
  hideGhost();
}

/**
 * Draws a new edge, on top, or just under the edge `beforeId` when that one is on the board
 * (an edge coming back in its place). Its nodes should already be on the board; an edge whose
 * nodes are missing is kept but not drawn until `update` finds them.
 * @param {EdgeRecord} record
 * @param {string|null} [beforeId]
 * @returns {EdgeRecord}
 */
export function addEdge(record, beforeId = null) {
  if (!items || !isRecord(record)) return record;
  const before = beforeId == null ? null : (byId.get(beforeId)?.[0] ?? null);
  keep.add(build(record), before);
  flush();
  return record;
}

/**
 * `addEdge` for a whole list, inserted into the page in one go (a board opening).
 * @param {EdgeRecord[]} records
 */
export function addEdges(records) {
  if (!items) return;
  keep.addAll([...records].filter(isRecord).map(build));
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
    unindex(entry);
    keep.remove(entry);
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
 * The lines are drawn at once; the batched caps and handle discs when the running script ends.
 * @param {string} nodeId
 */
export function updateFor(nodeId) {
  for (const entry of byNode.get(nodeId) ?? []) draw(entry);
  // A drag of many nodes asks once per node: the batched caps and discs are written once, when
  // the step's script is done.
  flushSoon();
}

/** `update` of every edge. */
export function updateAll() {
  for (const entry of keep.order) draw(entry);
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
  return Array.from(keep.order, (e) => e.record);
}

/**
 * Marks one edge as the one being worked on (its handles fully shown), or none.
 * @param {string|null} id
 */
export function selectEdge(id) {
  selected = id == null ? null : (byId.get(id)?.[0] ?? null);
  if (selected) keep.show(selected);
  drawHot();
  flush();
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
  for (const entry of keep.order) {
    settle(entry);
    const { record, curve, d, look } = entry;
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

/**
 * Registers an edge and computes its look and curve; its elements wait until it is shown.
 * @param {EdgeRecord} record
 * @returns {Entry}
 */
function build(record) {
  /** @type {Entry} */
  const entry = {
    record,
    line: null,
    hit: null,
    from: undefined,
    to: undefined,
    d: '',
    curve: null,
    box: null,
    shown: false,
    stale: false,
    look: edgeLook(record.style),
    painted: DEFAULT_LOOK,
    discs: '',
  };
  const list = byId.get(record.id);
  if (list) list.push(entry);
  else byId.set(record.id, [entry]);
  reindex(entry);
  draw(entry, false);
  return entry;
}

// ——— which edges are in the page ———

/** @type {import('./keeper.js').Keeper<Entry>} every edge in drawing order, and which are in the page */
const keep = keepInPage({
  container: () => items,
  first: (entry) => entry.line,
  put: (entry, parent, before) => {
    settle(entry);
    const { line, hit } = elementsOf(entry);
    parent.insertBefore(line, before);
    parent.insertBefore(hit, before);
    entry.shown = true;
    drawShapes(entry);
  },
  take: (entry) => {
    entry.line?.remove();
    entry.hit?.remove();
    eraseShapes(entry);
  },
  // An edge that cannot be drawn (a node missing) has no box and is always wanted.
  boxOf: (entry) => entry.box,
  inUse: (entry) => pointerOn()?.entry === entry || dragged() === entry || selected === entry,
  step: CULL_STEP.edges,
  done: flush,
});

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
  entry.look = edgeLook(entry.record.style);
  if (entry.curve && !entry.stale) entry.box = boxOf(entry.curve, reach(entry.look));
  if (entry.line) paintElements(entry);
  if (entry.shown) drawShapes(entry);
}

/** @returns {number} how far from its line an edge draws: caps, hit line, handle discs */
const reach = (look) => Math.max(look.hitWidth / 2, look.width * 6, HANDLE_R) + 2;

/**
 * The curve from the current node records; nothing when a node is missing. An edge out of the
 * page only gets a box that surely holds its curve (the curve waits until it is shown), and is
 * shown when that box comes near the visible part, unless `reveal` is false (being registered).
 * @param {Entry} entry
 * @param {boolean} [reveal]
 */
function draw(entry, reveal = true) {
  const { record } = entry;
  const a = getNode(record.from);
  const b = getNode(record.to);
  if (!a || !b) return;
  const ga = nodeGeometry(a);
  const gb = nodeGeometry(b);
  if (!entry.shown) {
    entry.box = widerBox(ga, gb, reach(entry.look));
    entry.stale = true;
    if (reveal && items && keep.wanted(entry)) keep.show(entry);
    return;
  }
  exact(entry, ga, gb);
}

/** The curve of an edge whose curve waits, from its nodes as they are now. @param {Entry} entry */
function settle(entry) {
  if (!entry.stale) return;
  const a = getNode(entry.record.from);
  const b = getNode(entry.record.to);
  if (a && b) exact(entry, nodeGeometry(a), nodeGeometry(b));
}

/** Computes the curve and writes it where it is drawn. @param {Entry} entry */
function exact(entry, ga, gb) {
  const { record } = entry;
  entry.stale = false;
  const curve = pathBetween(ga, gb, record.anchorFrom, record.anchorTo);
  const { d } = curve;
  if (d === entry.d) {
    entry.box = boxOf(entry.curve ?? curve, reach(entry.look));
    return;
  }
  entry.d = d;
  entry.curve = curve;
  entry.box = boxOf(curve, reach(entry.look));
  entry.discs = '';
  if (entry.line && entry.hit) {
    entry.line.setAttribute('d', d);
    entry.hit.setAttribute('d', d);
  }
  if (entry.shown) drawShapes(entry);
}

/**
 * The look of the pointer's states: the line 3 wide while the pointer is on it (the caps
 * follow), the handles fully shown while it is on the edge, during a drag or while the edge is
 * selected, and the hand over a handle.
 * @param {Entry} entry
 */
function showState(entry) {
  const on = pointerOn();
  if (!entry.line || !entry.hit) return;
  entry.line.classList.toggle('hover', onLine(entry));
  entry.hit.classList.toggle('on-handle', on?.entry === entry && on.part === 'handle');
  entry.hit.classList.toggle('dragging', dragged() === entry);
  drawShapes(entry);
  drawHot();
  flush();
}

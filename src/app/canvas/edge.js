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
// - on a large board only the edges near the visible part are in the page (sight.js): every curve
//   is known by a box that surely holds it, the curve itself is computed when the edge is
//   shown (or printed), and an edge's elements are built, and its caps and discs batched, only
//   while its box meets that part.

import { cellOf, createBatch } from './edgebatch.js';
import { cancelGestures, dragged, forgetEdge, pointerOn, wireEdgeGestures } from './edgegesture.js';
import { capsPath, discsPath, ghostPath, pathBetween } from './edgepath.js';
import { HANDLE_R, HOVER_WIDTH, edgeLook } from './edgestyle.js';
import { EDGE_STYLE } from '../model.js';
import { nodeGeometry } from './nodestyle.js';
import { getZoom as boardZoom, toWorld as boardToWorld } from './board.js';
import { meets } from '../geometry.js';
import { CULL_FROM, CULL_STEP } from './cull.js';
import { lateBuild } from './latebuild.js';
import { followSight } from './sight.js';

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
/** @type {import('./sight.js').Sight|null} */
let sight = null;
/** @type {import('./cull.js').Rect|null} the world rectangle the shown edges were chosen for */
let kept = null;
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
  hot = { caps: el('path', { class: 'edge-caps' }), handles: el('path', { class: 'edge-handles hot' }) };
  ghostLayer = el('g', { class: 'edge-ghosts' });
  svg.replaceChildren(items, capsLayer, handlesLayer, hot.caps, hot.handles, ghostLayer);
  capsBatch = createBatch(capsLayer, 'edge-caps');
  handlesBatch = createBatch(handlesLayer, 'edge-handles');
  getNode = nodeGetter;
  following?.abort();
  following = new AbortController();
  const own = following;
  signal?.addEventListener('abort', () => own.abort(), { once: true });
  sight = followSight(svg, cull, own.signal, late.shifted);
  kept = sight.choose();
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
    svg = items = ghostLayer = hot = capsBatch = handlesBatch = sight = kept = null;
  });
}

/** Removes every edge and the ghost. */
export function clearEdges() {
  cancelGestures();
  byId.clear();
  order.clear();
  byNode.clear();
  selected = null;
  late.stop();
  culled = false;
  items?.replaceChildren();
  capsBatch?.clear();
  handlesBatch?.clear();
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
  viewMoved();
  const anchor = beforeId == null ? undefined : byId.get(beforeId)?.[0];
  const entry = build(record);
  if (anchor) {
    const entries = [...order];
    order.clear();
    for (const e of entries) {
      if (e === anchor) order.add(entry);
      if (e !== entry) order.add(e);
    }
    if (wanted(entry)) show(entry);
  } else if (wanted(entry)) show(entry, true);
  sizeChanged();
  flush();
  return record;
}

/**
 * `addEdge` for a whole list, inserted into the page in one go (a board opening).
 * @param {EdgeRecord[]} records
 */
export function addEdges(records) {
  if (!items) return;
  viewMoved();
  const list = [...records];
  // A board that becomes large is culled from the start: its edges are chosen as they come.
  if (!culled && sight?.active && order.size + list.length >= CULL_FROM) {
    kept = sight.choose();
    culled = true;
  }
  const batch = document.createDocumentFragment();
  for (const record of list) {
    if (!isRecord(record)) continue;
    const entry = build(record);
    if (!wanted(entry)) continue;
    settle(entry);
    const { line, hit } = elementsOf(entry);
    batch.append(line, hit);
    entry.shown = true;
    drawShapes(entry);
  }
  items.append(batch);
  sizeChanged();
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
    hide(entry);
  }
  drawHot();
  sizeChanged();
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
  if (selected) show(selected);
  drawHot();
  flush();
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
  for (const entry of order) {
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
  order.add(entry);
  reindex(entry);
  draw(entry, false);
  return entry;
}

/**
 * The edge's line and hit line, built the first time, painted and with the current curve.
 * @param {Entry} entry
 * @returns {{line: SVGPathElement, hit: SVGPathElement}}
 */
function elementsOf(entry) {
  if (!entry.line || !entry.hit) {
    const [line, hit] = prototypes();
    hit.edgeEntry = entry;
    line.setAttribute('data-id', String(entry.record.id));
    entry.line = line;
    entry.hit = hit;
    entry.painted = DEFAULT_LOOK;
    if (entry.d) {
      line.setAttribute('d', entry.d);
      hit.setAttribute('d', entry.d);
    }
  }
  paintElements(entry);
  return { line: entry.line, hit: entry.hit };
}

// ——— which edges are in the page ———

/** @type {boolean} whether the last choice culled (the board was large) */
let culled = false;

/** @returns {boolean} whether edges are culled: many edges in a board viewport */
const culling = () => sight?.active === true && order.size >= CULL_FROM;

/** The board crossed the size from which edges are culled: choose the shown ones again. */
function sizeChanged() {
  if (culling() !== culled) cull();
}

/** @returns {boolean} whether the edge belongs in the page: near the visible part, or not drawable */
function wanted(entry) {
  return !culled || !kept || !entry.box || meets(kept, entry.box);
}

/** @returns {boolean} whether the edge is in use (pointer, drag, selection) and must stay */
function pinned(entry) {
  return entry.shown && (pointerOn()?.entry === entry || dragged() === entry || selected === entry);
}

/**
 * Puts an edge's elements in the page at its place in the drawing order, and its caps and
 * discs in their batches (written at the next flush).
 * @param {Entry} entry
 * @param {boolean} [last] the edge is known to be the last one
 */
function show(entry, last = false) {
  if (entry.shown || !items) return;
  settle(entry);
  const { line, hit } = elementsOf(entry);
  /** @type {SVGPathElement|null} */
  let next = null;
  if (!last) {
    let past = false;
    for (const e of order) {
      if (past && e.shown) {
        next = e.line;
        break;
      }
      if (e === entry) past = true;
    }
  }
  items.insertBefore(line, next);
  items.insertBefore(hit, next);
  entry.shown = true;
  drawShapes(entry);
}

/** Takes an edge out of the page (its elements are kept for later). */
function hide(entry) {
  if (!entry.shown) return;
  entry.line?.remove();
  entry.hit?.remove();
  entry.shown = false;
  capsBatch?.set(entry, '');
  handlesBatch?.set(entry, '');
}

/**
 * Chooses the shown edges again. What no longer belongs goes at once; of what comes in, the
 * edges on screen are put in now and the rest wait (`late`, latebuild.js).
 */
function cull() {
  if (!items) return;
  kept = sight?.choose() ?? null;
  culled = culling();
  /** @type {Entry[]} */
  const adds = [];
  for (const entry of order) {
    if (wanted(entry) || pinned(entry)) {
      if (!entry.shown) adds.push(entry);
    } else if (entry.shown) hide(entry);
  }
  late.start(adds, culled ? (sight?.visible() ?? null) : null);
  flush();
}

/**
 * Puts edges in the page at their places in the drawing order: one pass from the top, each
 * before the next one shown.
 * @param {Entry[]} list
 */
function insertInOrder(list) {
  if (!items || list.length === 0) return;
  if (list.length === 1) return show(list[0]);
  const adding = new Set(list);
  const entries = [...order];
  /** @type {SVGPathElement|null} */
  let after = null;
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (adding.has(entry) && !entry.shown) {
      settle(entry);
      const { line, hit } = elementsOf(entry);
      items.insertBefore(hit, after);
      items.insertBefore(line, hit);
      entry.shown = true;
      drawShapes(entry);
    }
    if (entry.shown) after = entry.line;
  }
}

/** Edges chosen for the page and not put in yet: put in a few a frame once the view stands still. */
const late = lateBuild({
  stillWaiting: (entry) => !entry.shown && order.has(entry) && wanted(entry),
  boxOf: (entry) => entry.box,
  visible: () => sight?.visible() ?? null,
  step: CULL_STEP.edges,
  insert: (list) => {
    insertInOrder(list);
    flush();
  },
  shown: (entry) => entry.shown,
});

/** The view may have moved in this same script: new edges when the shown ones no longer serve. */
function viewMoved() {
  if (culled && sight && !sight.serves()) cull();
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
  entry.look = edgeLook(entry.record.style);
  if (entry.curve && !entry.stale) entry.box = boxOf(entry.curve, entry.look);
  if (entry.line) paintElements(entry);
  if (entry.shown) drawShapes(entry);
}

/** Writes the look on the edge's elements; only what differs from what they show. */
function paintElements(entry) {
  const { line, hit, look } = entry;
  const was = entry.painted;
  if (!line || !hit || was === look) return;
  entry.painted = look;
  // Only what changed is written: a new edge starts from the default look.
  if (look.color !== was.color) line.style.stroke = look.color === EDGE_STYLE.color ? '' : look.color;
  if (look.width !== was.width) line.style.strokeWidth = look.width === EDGE_STYLE.width ? '' : `${look.width}px`;
  if (look.hitWidth !== was.hitWidth)
    hit.style.strokeWidth = look.hitWidth === DEFAULT_LOOK.hitWidth ? '' : `${look.hitWidth}px`;
  if (look.dashArray !== was.dashArray) {
    if (look.dashArray === null) line.removeAttribute('stroke-dasharray');
    else line.setAttribute('stroke-dasharray', look.dashArray);
  }
}

/**
 * The box of a curve with what is drawn around it: the caps, the hit line, the handle discs.
 * @returns {import('./cull.js').Rect}
 */
function boxOf({ p1, c1, c2, p2 }, look) {
  const pad = Math.max(look.hitWidth / 2, look.width * 6, HANDLE_R) + 2;
  const x0 = Math.min(p1.x, c1.x, c2.x, p2.x) - pad;
  const y0 = Math.min(p1.y, c1.y, c2.y, p2.y) - pad;
  const x1 = Math.max(p1.x, c1.x, c2.x, p2.x) + pad;
  const y1 = Math.max(p1.y, c1.y, c2.y, p2.y) + pad;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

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
    entry.box = widerBox(ga, gb, entry.look);
    entry.stale = true;
    if (reveal && items && wanted(entry)) show(entry);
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
    entry.box = boxOf(entry.curve ?? curve, entry.look);
    return;
  }
  entry.d = d;
  entry.curve = curve;
  entry.box = boxOf(curve, entry.look);
  entry.discs = '';
  if (entry.line && entry.hit) {
    entry.line.setAttribute('d', d);
    entry.hit.setAttribute('d', d);
  }
  if (entry.shown) drawShapes(entry);
}

/**
 * A box that holds any curve between two node boxes: both ends lie on the borders, and each
 * control point lies at most half the span from its end, so the curve stays within the boxes'
 * union grown by half its diagonal (and what is drawn around the line).
 */
function widerBox(ga, gb, look) {
  const x0 = Math.min(ga.x, gb.x);
  const y0 = Math.min(ga.y, gb.y);
  const x1 = Math.max(ga.x + ga.w, gb.x + gb.w);
  const y1 = Math.max(ga.y + ga.h, gb.y + gb.h);
  const grow = Math.hypot(x1 - x0, y1 - y0) / 2 + Math.max(look.hitWidth / 2, look.width * 6, HANDLE_R) + 2;
  return { x: x0 - grow, y: y0 - grow, w: x1 - x0 + 2 * grow, h: y1 - y0 + 2 * grow };
}

/** Caps and handle discs of an edge into their batches; the hot ones again on top. */
function drawShapes(entry) {
  const { curve, look } = entry;
  if (!curve || !capsBatch || !handlesBatch || !entry.shown) return;
  if (!entry.discs) entry.discs = discsPath(curve.p1, curve.p2, HANDLE_R);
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
  const lit = new Set([on, dragged(), selected].filter((e) => e?.curve && e.discs));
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
  flushQueued = false;
  capsBatch?.flush();
  handlesBatch?.flush();
}

let flushQueued = false;
/** `flush` once the running script is done (before the page is drawn). */
function flushSoon() {
  if (flushQueued) return;
  flushQueued = true;
  queueMicrotask(() => flushQueued && flush());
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

// The small shapes around the edges' lines: end caps and handle discs, batched by cell of the
// board (edgebatch.js), and on top of every edge the hot ones at full strength (the edge the
// pointer is on, the one being dragged, the selected one). edge.js owns the edges and calls in.

import { cellOf, createBatch } from './edgebatch.js';
import { dragged, pointerOn } from './edgegesture.js';
import { capsPath, discsPath } from './edgepath.js';
import { HANDLE_R, HOVER_WIDTH } from './edgestyle.js';

/** @typedef {import('./edge.js').Entry} Entry */

/** @type {ReturnType<typeof createBatch>|null} */
let capsBatch = null;
/** @type {ReturnType<typeof createBatch>|null} */
let handlesBatch = null;
/** @type {{caps: SVGPathElement, handles: SVGPathElement}|null} */
let hot = null;
/** @type {() => Entry|null} */
let selectedEntry = () => null;

/**
 * Internal: the layers the shapes are drawn in, given by edge.js (null: the surface is gone).
 * @param {{caps: Element, handles: Element, hotCaps: SVGPathElement, hotHandles: SVGPathElement}|null} layers
 * @param {() => Entry|null} [selected] the selected edge
 */
export function setShapeLayers(layers, selected = () => null) {
  capsBatch = layers && createBatch(layers.caps, 'edge-caps');
  handlesBatch = layers && createBatch(layers.handles, 'edge-handles');
  hot = layers && { caps: layers.hotCaps, handles: layers.hotHandles };
  selectedEntry = selected;
}

/** @returns {boolean} whether the pointer is on the edge's line */
export const onLine = (entry) => pointerOn()?.entry === entry && pointerOn().part === 'line';
const isHot = (entry) => pointerOn()?.entry === entry || dragged() === entry || selectedEntry() === entry;

/** Caps and handle discs of a shown edge into their batches; the hot ones again on top. @param {Entry} entry */
export function drawShapes(entry) {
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

/** Takes an edge's caps and discs out of their batches. @param {Entry} entry */
export function eraseShapes(entry) {
  capsBatch?.set(entry, '');
  handlesBatch?.set(entry, '');
}

/** Empties both batches. */
export function clearShapes() {
  capsBatch?.clear();
  handlesBatch?.clear();
}

/**
 * On top of every edge: the handles of the edge the pointer is on, of the one being dragged and
 * of the selected one at full strength, and the caps of the line under the pointer at the hover
 * width, so that they follow the line.
 */
export function drawHot() {
  if (!hot) return;
  const on = pointerOn()?.entry;
  const lit = new Set([on, dragged(), selectedEntry()].filter((e) => e?.curve && e.discs));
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

/** Writes the batches' changed paths. */
export function flush() {
  flushQueued = false;
  capsBatch?.flush();
  handlesBatch?.flush();
}

let flushQueued = false;
/** `flush` once the running script is done (before the page is drawn). */
export function flushSoon() {
  if (flushQueued) return;
  flushQueued = true;
  queueMicrotask(() => flushQueued && flush());
}

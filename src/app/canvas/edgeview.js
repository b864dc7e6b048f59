// The elements of one edge: its line and its wide invisible hit line, cloned from two prototypes
// and painted with only what differs from the look the style sheet draws, so that a board of
// default edges writes almost nothing per edge. edge.js decides when they are built and shown.

import { EDGE_STYLE } from '../model.js';
import { edgeLook } from './edgestyle.js';

/** @typedef {import('./edge.js').Entry} Entry */

const SVG = 'http://www.w3.org/2000/svg';
/** The look the style sheet draws; an edge's own line says only how it differs. */
export const DEFAULT_LOOK = edgeLook(EDGE_STYLE);

/**
 * An SVG element with its attributes.
 * @param {string} name
 * @param {Record<string, string|number>} [attrs]
 */
export function svgEl(name, attrs = {}) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  return /** @type {any} */ (node);
}

// The two elements of an edge, cloned for each one: cheaper than building them every time.
// Drawn in this order, so a later edge lies above an earlier one; only the hit line takes the
// pointer.
let proto = null;
function prototypes() {
  proto ??= ['edge-line', 'edge-hit'].map((cls) => svgEl('path', { class: cls }));
  return proto.map((p) => p.cloneNode(false));
}

/**
 * The edge's line and hit line, built the first time, painted and with the current curve.
 * @param {Entry} entry
 * @returns {{line: SVGPathElement, hit: SVGPathElement}}
 */
export function elementsOf(entry) {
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

/** Writes the look on the edge's elements; only what differs from what they show. @param {Entry} entry */
export function paintElements(entry) {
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

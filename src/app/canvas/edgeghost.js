// The ghost of a connection being made: a straight line with an arrow from the side of the node
// it starts from to the pointer, on top of every edge. Drawn in the layer the edge surface gives
// it (edge.js); one ghost at a time.

import { capsPath, ghostPath } from './edgepath.js';
import { nodeGeometry } from './nodestyle.js';

const SVG = 'http://www.w3.org/2000/svg';
/** Width of the ghost line; its arrow is sized on the width like any cap. */
const GHOST_WIDTH = 1.5;

/** @type {SVGGElement|null} */
let ghostLayer = null;
/** @type {{line: SVGPathElement, caps: SVGPathElement}|null} */
let ghost = null;

/**
 * Internal: the layer of the edge surface the ghost is drawn in, given by edge.js (null: none).
 * @param {SVGGElement|null} layer
 */
export function setGhostLayer(layer) {
  hideGhost();
  ghostLayer = layer;
}

/** @param {string} cls @returns {SVGPathElement} */
function path(cls) {
  const p = /** @type {SVGPathElement} */ (document.createElementNS(SVG, 'path'));
  p.setAttribute('class', cls);
  return p;
}

/** Starts the ghost of a connection being made, replacing any previous one. */
export function showGhost() {
  hideGhost();
  if (!ghostLayer) return;
  ghost = { line: path('edge-ghost'), caps: path('edge-ghost-cap') };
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

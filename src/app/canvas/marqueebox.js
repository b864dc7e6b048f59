// The marquee's arithmetic, apart from the page: the box drawn in viewport space, the same box
// in world space, which node records it takes, and the selection that results.

import { nodeGeometry } from './nodestyle.js';

/**
 * The drawn box between the press point and the current point, both in viewport space.
 * @param {{x: number, y: number}} a
 * @param {{x: number, y: number}} b
 * @returns {{left: number, top: number, width: number, height: number}}
 */
export function screenBox(a, b) {
  return { left: Math.min(a.x, b.x), top: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

/**
 * The world rectangle between two world points, with x1 ≤ x2 and y1 ≤ y2.
 * @param {{x: number, y: number}} a
 * @param {{x: number, y: number}} b
 * @returns {{x1: number, y1: number, x2: number, y2: number}}
 */
export function worldBox(a, b) {
  return { x1: Math.min(a.x, b.x), y1: Math.min(a.y, b.y), x2: Math.max(a.x, b.x), y2: Math.max(a.y, b.y) };
}

/**
 * The ids of the records whose rectangle overlaps the box: grazing a node takes it, a side
 * that only touches the box's side does not. The record's own size counts, not the height
 * its view may have grown to.
 * @param {object[]} records
 * @param {{x1: number, y1: number, x2: number, y2: number}} box
 * @returns {string[]}
 */
export function takenIds(records, box) {
  const out = [];
  for (const r of records) {
    const g = nodeGeometry(r);
    if (g.x < box.x2 && g.x + g.w > box.x1 && g.y < box.y2 && g.y + g.h > box.y1) out.push(r.id);
  }
  return out;
}

/**
 * The selection while the box is drawn: the ids selected when it began, then the taken ones,
 * each once. The box only adds.
 * @param {Iterable<string>} base
 * @param {Iterable<string>} taken
 * @returns {string[]}
 */
export function marqueeSelection(base, taken) {
  return [...new Set([...base, ...taken])];
}

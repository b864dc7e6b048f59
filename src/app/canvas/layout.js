// Layout tools over plain node records: align, distribute, same size, a free spot beside a node,
// a width from the text, fit to content. They change the live records in place and return them;
// the caller places the views, redraws edges and group frames, and stores. What needs the page
// (text measurement, a node's laid-out height) comes in as a function. Every tool reads a record's
// box as the board draws it (nodeGeometry): a hand-edited file may hold anything in x, y, w, h,
// and one NaN would otherwise spread to every node a tool lines up with it.

import { extent } from '../geometry.js';
import { NODE_STYLE } from '../model.js';
import { nodeGeometry } from './nodestyle.js';

/** Smallest size reachable by resizing, same size and fit to content, in world units. */
export const MIN_RESIZE_W = 90;
export const MIN_RESIZE_H = 40;
/** Bounds of widthForText. */
export const MIN_W = 160;
export const MAX_W = 320;
/** Added to the measured text width. */
export const PAD_X = 24;
/** Extra room added by fitToContent. */
export const FIT_PAD_W = 16;
export const FIT_PAD_H = 14;
/** Horizontal distance and vertical step of spotBeside. */
export const GAP = 40;
export const STEP = 30;
/** Boxes closer than this count as overlapping: glued boxes are unreadable. */
export const OVERLAP_MARGIN = 12;
/** Candidates of spotBeside before it gives up. */
export const SPOT_TRIES = 40;

/** @typedef {{ id?: string, x: number, y: number, w: number, h: number }} Box */

/**
 * Lines the records up on one side or centre line of their common bounds; the other
 * coordinate stays. Fewer than two records: nothing moves.
 * @template {Box} R
 * @param {R[]} records
 * @param {'left'|'center'|'right'|'top'|'middle'|'bottom'} kind
 * @returns {R[]}
 */
export function alignNodes(records, kind) {
  if (records.length < 2) return records;
  const boxes = records.map(nodeGeometry);
  const { minX, minY, maxX, maxY } = /** @type {NonNullable<ReturnType<typeof extent>>} */ (extent(boxes));
  const cx = (minX + maxX) / 2;
  const cy = (minY + maxY) / 2;
  records.forEach((r, i) => {
    const { w, h } = boxes[i];
    if (kind === 'left') r.x = minX;
    else if (kind === 'right') r.x = maxX - w;
    else if (kind === 'center') r.x = cx - w / 2;
    else if (kind === 'top') r.y = minY;
    else if (kind === 'bottom') r.y = maxY - h;
    else if (kind === 'middle') r.y = cy - h / 2;
  });
  return records;
}

/**
 * Spreads the records edge to edge along one axis with equal gaps. With room to spare the
 * first and the last stay put; when the sizes exceed the span the gap is 0 and they are packed
 * from the first. Fewer than three records: nothing moves (one gap is no distribution).
 * @template {Box} R
 * @param {R[]} records
 * @param {'x'|'y'} axis
 * @returns {R[]}
 */
export function distributeNodes(records, axis) {
  if (records.length < 3 || (axis !== 'x' && axis !== 'y')) return records;
  const size = axis === 'x' ? 'w' : 'h';
  // Array sort is stable: equal positions keep their given order.
  const sorted = records.map((r) => ({ r, b: nodeGeometry(r) })).sort((a, b) => a.b[axis] - b.b[axis]);
  const first = sorted[0].b;
  const last = sorted[sorted.length - 1].b;
  const start = first[axis];
  const end = last[axis] + last[size];
  const total = sorted.reduce((sum, { b }) => sum + b[size], 0);
  const gap = Math.max(0, end - start - total) / (sorted.length - 1);
  let cursor = start;
  for (const { r, b } of sorted) {
    r[axis] = cursor;
    cursor += b[size] + gap;
  }
  return records;
}

/**
 * Gives every record the largest or smallest width or height among them, at least 90 wide or
 * 40 high. The top-left corner stays, as with the resize grip. Fewer than two: nothing changes.
 * @template {Box} R
 * @param {R[]} records
 * @param {'w'|'h'} dim
 * @param {'max'|'min'} ext
 * @returns {R[]}
 */
export function matchSize(records, dim, ext) {
  if (records.length < 2 || (dim !== 'w' && dim !== 'h')) return records;
  const values = records.map((r) => nodeGeometry(r)[dim]);
  const pick = ext === 'min' ? Math.min(...values) : Math.max(...values);
  const target = Math.max(dim === 'w' ? MIN_RESIZE_W : MIN_RESIZE_H, pick);
  for (const r of records) r[dim] = target;
  return records;
}

/**
 * Whether two boxes overlap or come closer than the 12-unit margin.
 * @param {Box} a
 * @param {Box} b
 */
export function overlaps(a, b) {
  const m = OVERLAP_MARGIN;
  return a.x < b.x + b.w + m && a.x + a.w + m > b.x && a.y < b.y + b.h + m && a.y + a.h + m > b.y;
}

/**
 * A free place for a w × h box beside `from`: 40 units to its right, on its row first, then
 * alternately 30 lower and 30 higher (0, +30, −30, +60, … +600), so that a new node is not born
 * on top of another. After 40 taken candidates it gives the place under that column, overlapping
 * rather than invisible. Uses the records' h, not the displayed heights.
 * @param {Box} from
 * @param {number} w
 * @param {number} h
 * @param {string|null|undefined} excludeId a node that is itself being placed, so that it does
 *   not dodge its own starting place
 * @param {Iterable<Box>} nodes every node on the board
 * @returns {{ x: number, y: number }}
 */
export function spotBeside(from, w, h, excludeId, nodes) {
  const others = [...nodes].filter((n) => excludeId == null || n.id !== excludeId).map(nodeGeometry);
  const origin = nodeGeometry(from);
  const x = origin.x + origin.w + GAP;
  for (let i = 0; i < SPOT_TRIES; i++) {
    const dy = Math.ceil(i / 2) * STEP * (i % 2 === 1 ? 1 : -1);
    const candidate = { x, y: origin.y + dy, w, h };
    if (!others.some((o) => overlaps(candidate, o))) return { x, y: candidate.y };
  }
  return { x, y: origin.y + origin.h + GAP };
}

/**
 * A node width for a text: the text on one line (white space runs collapsed) in the sans
 * family, plus 24, within [160, 320], rounded. A short line stays narrow, a paragraph stops at
 * 320 and wraps.
 * @param {string} text
 * @param {number} [fontSize]
 * @param {(text: string, fontSize: number) => number} measure width of one line in px at regular weight
 * @returns {number}
 */
export function widthForText(text, fontSize = NODE_STYLE.fontSize, measure) {
  const line = String(text ?? '').replace(/\s+/g, ' ');
  const size = fontSize > 0 ? fontSize : NODE_STYLE.fontSize;
  const width = (line ? measure(line, size) : 0) + PAD_X;
  return Math.round(Math.min(MAX_W, Math.max(MIN_W, width)));
}

/**
 * Sizes a node on its content: w = widthForText + 16; h = the height its laid-out content
 * needs at that width (inner padding in, border out) + 14, at least 40. A record that is not on
 * the board comes back unchanged. The caller places the view again.
 * @template {Box & { text: string, style?: { fontSize?: number } }} R
 * @param {R} record
 * @param {{
 *   measure: (text: string, fontSize: number) => number,
 *   contentHeight: (record: R, w: number) => number|null,
 * }} page measure as for widthForText; contentHeight lays the node's view out at width w with
 *   no minimum height and returns the height its content needs, or null when the node is not on
 *   the board
 * @returns {R}
 */
export function fitToContent(record, { measure, contentHeight }) {
  const w = widthForText(record.text, record.style?.fontSize, measure) + FIT_PAD_W;
  const height = contentHeight(record, w);
  if (height == null || !Number.isFinite(height)) return record;
  record.w = w;
  record.h = Math.max(MIN_RESIZE_H, height + FIT_PAD_H);
  return record;
}

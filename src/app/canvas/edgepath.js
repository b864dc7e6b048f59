// Geometry of an edge between two node boxes: where each end attaches, which way it leaves, and
// the cubic curve between the ends. Pure: boxes are plain records {x, y, w, h} in world units
// (the record's h is the minimum height, and edges attach to it, not to the drawn box).
//
// An anchor is null (automatic: the middle of the side facing the other node) or {t}, a point
// placed by hand at t ∈ [0, 1) of the perimeter, clockwise from the top-left corner.

import { growBox, unionBox } from '../geometry.js';

/** Shortest control arm of a curve, in world units: shorter ones make short curves look broken. */
export const CURVE_MIN = 45;
/** Highest t a placed anchor takes: 1 would be the top-left corner again, seen from the left side. */
export const T_MAX = 0.999;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** Rounds to one decimal: every coordinate of a path or a handle is written this way. */
export const round1 = (v) => Math.round(v * 10) / 10;

/**
 * Whether an anchor was placed by hand. Anything but {t} with a finite number counts as automatic,
 * so an odd value from a file neither breaks the drawing nor gets rewritten.
 * @param {unknown} anchor
 * @returns {anchor is {t: number}}
 */
export function isPlaced(anchor) {
  return anchor !== null && typeof anchor === 'object' && Number.isFinite(/** @type {any} */ (anchor).t);
}

/**
 * The point of a box's perimeter at t, walking clockwise from the top-left corner.
 * @param {{x: number, y: number, w: number, h: number}} n
 * @param {number} t clamped to [0, 0.999]
 * @returns {{x: number, y: number}}
 */
export function pointOnBorder(n, t) {
  const { x, y, w, h } = n;
  let d = clamp(t, 0, T_MAX) * 2 * (w + h);
  if (d <= w) return { x: x + d, y };
  d -= w;
  if (d <= h) return { x: x + w, y: y + d };
  d -= h;
  if (d <= w) return { x: x + w - d, y: y + h };
  d -= w;
  return { x, y: y + h - d };
}

/**
 * Where an end attaches to its node: the placed point, or the middle of the side facing the
 * other node (an edge leaving from the centre would cross its own box). A tie is horizontal.
 * @param {{x: number, y: number, w: number, h: number}} n the node of this end
 * @param {{x: number, y: number, w: number, h: number}} other the node at the other end
 * @param {{t: number}|null} [anchor]
 * @returns {{x: number, y: number}}
 */
export function anchorPoint(n, other, anchor = null) {
  if (isPlaced(anchor)) return pointOnBorder(n, anchor.t);
  const dx = other.x + other.w / 2 - (n.x + n.w / 2);
  const dy = other.y + other.h / 2 - (n.y + n.h / 2);
  if (Math.abs(dx) >= Math.abs(dy)) return { x: dx > 0 ? n.x + n.w : n.x, y: n.y + n.h / 2 };
  return { x: n.x + n.w / 2, y: dy > 0 ? n.y + n.h : n.y };
}

/**
 * The unit direction in which an end leaves its node. A placed anchor leaves along the outward
 * normal of its side, so moving it to a side that does not face the other node neither bends the
 * curve backwards nor hides it behind the box. An automatic one follows the dominant axis of
 * (dx, dy): pass the vector towards the other end (p2 − p1 at `from`, p1 − p2 at `to`).
 * @param {{x: number, y: number, w: number, h: number}} n
 * @param {{t: number}|null} anchor
 * @param {number} dx
 * @param {number} dy
 * @returns {{x: number, y: number}}
 */
export function outwardDir(n, anchor, dx, dy) {
  if (isPlaced(anchor)) {
    const { w, h } = n;
    const d = clamp(anchor.t, 0, T_MAX) * 2 * (w + h);
    if (d < w) return { x: 0, y: -1 };
    if (d < w + h) return { x: 1, y: 0 };
    if (d < 2 * w + h) return { x: 0, y: 1 };
    return { x: -1, y: 0 };
  }
  if (Math.abs(dx) >= Math.abs(dy)) return { x: dx > 0 ? 1 : -1, y: 0 };
  return { x: 0, y: dy > 0 ? 1 : -1 };
}

/**
 * The curve of an edge from box a to box b: a cubic Bézier between the two anchor points whose
 * control arms are a third of the anchor-to-anchor span, at least CURVE_MIN, and never more
 * than half the span (longer arms cross on close nodes and the curve loops back).
 * Every coordinate is rounded to 0.1.
 * @param {{x: number, y: number, w: number, h: number}} a the `from` node
 * @param {{x: number, y: number, w: number, h: number}} b the `to` node
 * @param {{t: number}|null} [anchorFrom]
 * @param {{t: number}|null} [anchorTo]
 * @returns {{d: string, p1: {x: number, y: number}, p2: {x: number, y: number}, c1: {x: number, y: number}, c2: {x: number, y: number}}}
 */
export function pathBetween(a, b, anchorFrom = null, anchorTo = null) {
  const s = anchorPoint(a, b, anchorFrom);
  const e = anchorPoint(b, a, anchorTo);
  const dx = e.x - s.x;
  const dy = e.y - s.y;
  // The span between the anchors, not the centres, which would count the boxes themselves.
  const span = Math.hypot(dx, dy);
  const k = Math.min(Math.max(CURVE_MIN, span / 3), span / 2);
  const d1 = outwardDir(a, anchorFrom, dx, dy);
  const d2 = outwardDir(b, anchorTo, -dx, -dy);
  const p1 = { x: round1(s.x), y: round1(s.y) };
  const p2 = { x: round1(e.x), y: round1(e.y) };
  const c1 = { x: round1(s.x + d1.x * k), y: round1(s.y + d1.y * k) };
  const c2 = { x: round1(e.x + d2.x * k), y: round1(e.y + d2.y * k) };
  const d = `M${p1.x} ${p1.y} C${c1.x} ${c1.y} ${c2.x} ${c2.y} ${p2.x} ${p2.y}`;
  return { d, p1, p2, c1, c2 };
}

/**
 * The perimeter position nearest to a point, also for points outside the box (as while a
 * handle is dragged). Ties go to the first side in the order top, right, bottom, left.
 * @param {{x: number, y: number, w: number, h: number}} n
 * @param {{x: number, y: number}} p
 * @returns {number} t in [0, 0.999]
 */
export function nearestT(n, p) {
  const { w, h } = n;
  const per = 2 * (w + h);
  if (!(per > 0)) return 0;
  const lx = p.x - n.x;
  const ly = p.y - n.y;
  const cx = clamp(lx, 0, w);
  const cy = clamp(ly, 0, h);
  const candidates = [
    [cx, 0, cx],
    [w, cy, w + cy],
    [cx, h, w + h + (w - cx)],
    [0, cy, 2 * w + h + (h - cy)],
  ];
  let best = Infinity;
  let bestD = 0;
  for (const [qx, qy, d] of candidates) {
    const dist = (qx - lx) ** 2 + (qy - ly) ** 2;
    if (dist < best) {
      best = dist;
      bestD = d;
    }
  }
  return clamp(bestD / per, 0, T_MAX);
}

/**
 * The ghost of a connection being made: a straight line from the middle of the node's side that
 * faces the point (horizontal on a tie) to the point, rounded to 0.1.
 * @param {{x: number, y: number, w: number, h: number}} n
 * @param {number} wx world x of the pointer
 * @param {number} wy world y of the pointer
 * @returns {{d: string, p1: {x: number, y: number}, p2: {x: number, y: number}}} path data and its ends
 */
export function ghostPath(n, wx, wy) {
  const s = anchorPoint(n, { x: wx, y: wy, w: 0, h: 0 });
  const p1 = { x: round1(s.x), y: round1(s.y) };
  const p2 = { x: round1(wx), y: round1(wy) };
  return { d: `M${p1.x} ${p1.y} L${p2.x} ${p2.y}`, p1, p2 };
}

/**
 * The box of a curve with what is drawn around it (caps, hit line, handle discs), `reach` wide
 * on every side of the line.
 * @param {{p1: {x: number, y: number}, c1: {x: number, y: number}, c2: {x: number, y: number}, p2: {x: number, y: number}}} curve
 * @param {number} reach
 * @returns {{x: number, y: number, w: number, h: number}}
 */
export function boxOf({ p1, c1, c2, p2 }, reach) {
  const x0 = Math.min(p1.x, c1.x, c2.x, p2.x) - reach;
  const y0 = Math.min(p1.y, c1.y, c2.y, p2.y) - reach;
  const x1 = Math.max(p1.x, c1.x, c2.x, p2.x) + reach;
  const y1 = Math.max(p1.y, c1.y, c2.y, p2.y) + reach;
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/**
 * A box that holds any curve between two node boxes, with what is drawn `reach` around it, worked
 * out without the curve: both ends lie on the borders, and each control point lies at most half
 * the span from its end, so the curve stays within the boxes' union grown by half its diagonal.
 * @param {{x: number, y: number, w: number, h: number}} a
 * @param {{x: number, y: number, w: number, h: number}} b
 * @param {number} reach
 * @returns {{x: number, y: number, w: number, h: number}}
 */
export function widerBox(a, b, reach) {
  const both = /** @type {{x: number, y: number, w: number, h: number}} */ (unionBox([a, b]));
  return growBox(both, Math.hypot(both.w, both.h) / 2 + reach);
}

/** Rounds to two decimals: the small cap shapes would lose their proportions at one. */
const round2 = (v) => Math.round(v * 100) / 100;

/**
 * The unit direction in which a curve ends at `end`, pointing out of the curve: from the first
 * of `toward` that differs from `end` (the near control point, then the far one, then the other
 * end) to `end`. A curve of zero length points right.
 * @param {{x: number, y: number}} end
 * @param {...{x: number, y: number}} toward
 * @returns {{x: number, y: number}}
 */
export function endDirection(end, ...toward) {
  for (const q of toward) {
    const dx = end.x - q.x;
    const dy = end.y - q.y;
    const len = Math.hypot(dx, dy);
    if (len > 0) return { x: dx / len, y: dy / len };
  }
  return { x: 1, y: 0 };
}

/**
 * One end cap as path data, sized in line widths and turned along `dir`: an arrow 5 long and
 * 5 wide at the base with its tip on the end point, a disc 3.2 across or a square of side 2.88
 * centred on it, the square's sides along and across the line. "none" (or anything else) draws
 * nothing. Every shape runs clockwise, so caps of many edges drawn as one path add up where
 * they overlap instead of cancelling into holes.
 * @param {string} cap
 * @param {{x: number, y: number}} tip the end point of the curve
 * @param {{x: number, y: number}} dir unit direction out of the curve at that end
 * @param {number} width the line's width
 * @returns {string}
 */
export function capPath(cap, tip, dir, width) {
  const { x, y } = tip;
  const nx = -dir.y;
  const ny = dir.x;
  const pt = (along, across) => `${round2(x + dir.x * along + nx * across)} ${round2(y + dir.y * along + ny * across)}`;
  if (cap === 'arrow') {
    const len = 5 * width;
    const half = 2.5 * width;
    return `M${pt(0, 0)}L${pt(-len, half)}L${pt(-len, -half)}Z`;
  }
  if (cap === 'square') {
    const h = 1.44 * width;
    return `M${pt(h, h)}L${pt(-h, h)}L${pt(-h, -h)}L${pt(h, -h)}Z`;
  }
  if (cap === 'circle') {
    const r = round2(1.6 * width);
    return `M${round2(x - r)} ${round2(y)}a${r} ${r} 0 1 1 ${2 * r} 0a${r} ${r} 0 1 1 ${-2 * r} 0Z`;
  }
  return '';
}

/**
 * Both caps of a drawn curve: the start cap turned by 180°, so a start arrow points back into
 * the `from` node.
 * @param {{p1: {x: number, y: number}, c1: {x: number, y: number}, c2: {x: number, y: number}, p2: {x: number, y: number}}} curve
 * @param {string} capStart
 * @param {string} capEnd
 * @param {number} width
 * @returns {string}
 */
export function capsPath({ p1, c1, c2, p2 }, capStart, capEnd, width) {
  const start = capStart === 'none' ? '' : capPath(capStart, p1, endDirection(p1, c1, c2, p2), width);
  const end = capEnd === 'none' ? '' : capPath(capEnd, p2, endDirection(p2, c2, c1, p1), width);
  return start + end;
}

/**
 * The two handle discs of a curve's ends as one path.
 * @param {{x: number, y: number}} p1
 * @param {{x: number, y: number}} p2
 * @param {number} r
 * @returns {string}
 */
export function discsPath(p1, p2, r) {
  const disc = (p) => `M${round1(p.x - r)} ${p.y}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0Z`;
  return disc(p1) + disc(p2);
}

// Review of the flowchart: when each box comes back (five Leitner boxes) and in which order a walk
// over the board meets the boxes. Pure: the clock is passed in, days are the student's local days.

/** Days until the next review, by box: box 1 comes back tomorrow, box 5 in sixteen days. */
export const INTERVALS = Object.freeze([1, 2, 4, 8, 16]);
export const MAX_BOX = INTERVALS.length;
/** A due date further ahead than this cannot come from grading: the record was written by hand. */
const FAR_DAYS = 2 * INTERVALS[MAX_BOX - 1];

/**
 * @typedef {{box: number, due: number, last: number}} Review a node's `review` member: its box,
 *   the start of the local day it is due on and when it was last graded (both epoch milliseconds)
 */

/**
 * The start of the local day `days` after the one holding `ms`; daylight-saving days are as long
 * as the calendar makes them.
 * @param {number} ms
 * @param {number} [days]
 */
export function dayStart(ms, days = 0) {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days).getTime();
}

/**
 * A node's review member when it is one grading could have written, else null: the node then
 * counts as never graded (and its member is left as it is until it is graded).
 * @param {unknown} review
 * @param {number} now
 * @returns {Review|null}
 */
export function readReview(review, now) {
  if (review === null || typeof review !== 'object' || Array.isArray(review)) return null;
  const { box, due, last } = /** @type {any} */ (review);
  if (!Number.isInteger(box) || box < 1 || box > MAX_BOX) return null;
  if (!Number.isFinite(due) || due > dayStart(now, FAR_DAYS)) return null;
  return { box, due, last: Number.isFinite(last) ? last : due };
}

/**
 * Whether a node is due: graded, and its day has come (a missed day stays due).
 * @param {unknown} review
 * @param {number} now
 */
export function isDue(review, now) {
  const r = readReview(review, now);
  return r !== null && r.due <= now;
}

/**
 * The review member after a grade. "Lo sapevo" (`known`) moves the box up one (a node never
 * graded counts as box 1), "Da rivedere" puts it back in box 1; the next review is that box's
 * interval after today, whatever day it was due.
 * @param {unknown} review the node's member, possibly missing or unusable
 * @param {boolean} known
 * @param {number} now
 * @returns {Review}
 */
export function grade(review, known, now) {
  const before = readReview(review, now)?.box ?? 1;
  const box = known ? Math.min(before + 1, MAX_BOX) : 1;
  return { box, due: dayStart(now, INTERVALS[box - 1]), last: now };
}

/**
 * The box a node shows its mark for, or 0 when it has none.
 * @param {unknown} review
 * @param {number} now
 */
export const boxOf = (review, now) => readReview(review, now)?.box ?? 0;

const finite = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
/** Top to bottom, then left to right. */
const byPosition = (a, b) => finite(a.y) - finite(b.y) || finite(a.x) - finite(b.x);

/**
 * The order a review walks the nodes of its scope in, following the flowchart: first the chains,
 * breadth first from their heads (nodes no edge of the scope leads into, top-left first) along
 * the edges in file order; nodes on a loop with no head start from their top-left node; then the
 * nodes of each group, group by group, by position; then the rest by position. Each node once.
 * @param {{nodes: object[], edges?: object[], groups?: object[]}} board nodes are the scope, in file order
 * @returns {string[]} node ids
 */
export function walkOrder({ nodes, edges = [], groups = [] }) {
  const inScope = new Map(nodes.map((n) => [n.id, n]));
  const out = new Map();
  const into = new Set();
  const linked = new Set();
  for (const e of edges) {
    if (!inScope.has(e.from) || !inScope.has(e.to) || e.from === e.to) continue;
    if (!out.has(e.from)) out.set(e.from, []);
    out.get(e.from).push(e.to);
    into.add(e.to);
    linked.add(e.from).add(e.to);
  }
  const order = [];
  const seen = new Set();
  const walkFrom = (head) => {
    const queue = [head];
    seen.add(head);
    for (let i = 0; i < queue.length; i++) {
      order.push(queue[i]);
      for (const next of out.get(queue[i]) ?? []) {
        if (seen.has(next)) continue;
        seen.add(next);
        queue.push(next);
      }
    }
  };
  const chained = nodes.filter((n) => linked.has(n.id)).sort(byPosition);
  for (const n of chained) if (!into.has(n.id) && !seen.has(n.id)) walkFrom(n.id);
  for (const n of chained) if (!seen.has(n.id)) walkFrom(n.id);
  for (const group of groups) {
    const members = (Array.isArray(group.nodeIds) ? group.nodeIds : [])
      .map((id) => inScope.get(id))
      .filter((n) => n && !seen.has(n.id))
      .sort(byPosition);
    for (const n of members) {
      seen.add(n.id);
      order.push(n.id);
    }
  }
  for (const n of [...nodes].sort(byPosition)) {
    if (seen.has(n.id)) continue;
    seen.add(n.id);
    order.push(n.id);
  }
  return order;
}

/**
 * The progress label of a walk: "12 / 40 · 9 sapute".
 * @param {number} at nodes met so far, the current one included
 * @param {number} total
 * @param {number} known graded "Lo sapevo"
 */
export const progressLabel = (at, total, known) => `${at} / ${total} · ${known} sapute`;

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
  // Node ids are turned into places once; the walk itself runs on numbers, as a 5,000-node board
  // with its edges would otherwise cost tens of thousands of lookups by text.
  /** @type {Map<unknown, number>} id → place of its record in `nodes` (the last one of an id) */
  const place = new Map();
  for (let i = 0; i < nodes.length; i++) place.set(nodes[i].id, i);
  const n = nodes.length;
  /** @type {(number[]|undefined)[]} */
  const out = new Array(n);
  const into = new Uint8Array(n);
  const linked = new Uint8Array(n);
  for (const e of edges) {
    const a = place.get(e.from);
    const b = place.get(e.to);
    if (a === undefined || b === undefined || a === b) continue;
    (out[a] ??= []).push(b);
    into[b] = 1;
    linked[a] = linked[b] = 1;
  }
  const order = [];
  const seen = new Uint8Array(n);
  const walkFrom = (head) => {
    const queue = [head];
    seen[head] = 1;
    for (let i = 0; i < queue.length; i++) {
      order.push(nodes[queue[i]].id);
      for (const next of out[queue[i]] ?? []) {
        if (seen[next]) continue;
        seen[next] = 1;
        queue.push(next);
      }
    }
  };
  const byPlace = (a, b) => byPosition(nodes[a], nodes[b]);
  const all = [];
  for (const i of place.values()) all.push(i);
  const chained = all.filter((i) => linked[i]).sort(byPlace);
  for (const i of chained) if (!into[i] && !seen[i]) walkFrom(i);
  for (const i of chained) if (!seen[i]) walkFrom(i);
  const take = (i) => {
    seen[i] = 1;
    order.push(nodes[i].id);
  };
  for (const group of groups) {
    const members = (Array.isArray(group.nodeIds) ? group.nodeIds : [])
      .map((id) => place.get(id))
      .filter((i) => i !== undefined && !seen[i]);
    for (const i of [...new Set(members)].sort(byPlace)) take(i);
  }
  for (const i of all.sort(byPlace)) if (!seen[i]) take(i);
  return order;
}

/**
 * The progress label of a walk: "12 / 40 · 9 sapute".
 * @param {number} at nodes met so far, the current one included
 * @param {number} total
 * @param {number} known graded "Lo sapevo"
 */
export const progressLabel = (at, total, known) => `${at} / ${total} · ${known} sapute`;

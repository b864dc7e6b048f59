// The rules of the overview labels, apart from the page: when the board counts as zoomed out,
// which groups and which heads of chains get a label and with what text, where a label sits,
// and the redraw that coalesces many requests into one per frame.
// Glossary: SOGLIA — the zoom below which the overview shows.

import { unionBox } from '../geometry.js';
import { nodeGeometry, textOf } from './nodestyle.js';
import { groupName, groupTint } from './groupbox.js';

/** Overview mode while the zoom is below this (strictly). */
export const SOGLIA = 0.55;
/** Font size of the labels on screen, in px, whatever the zoom. */
export const BASE = 17;
/** Longest title of a node label, in characters; a longer one is cut with "…". */
export const MAX_CHAR = 42;
/** Latest moment of a requested redraw, in ms: a hidden window draws no frames. */
export const BACKSTOP_MS = 100;

/**
 * @typedef {{x: number, y: number, w: number, h: number}} Box
 * @typedef {{text: string, box: Box, kind: 'group'|'node', tint?: string}} Label
 */

/** @param {number} zoom @returns {boolean} whether the board is in overview mode */
export function isOverview(zoom) {
  return zoom < SOGLIA;
}

/**
 * The title a node announces: its first line that is not blank, trimmed, cut to `MAX_CHAR`
 * characters (the first 41 and "…"). Characters are counted as the user sees them, so an
 * emoji or an accented letter written as two code units is never split in half.
 * @param {unknown} text
 * @returns {string|null} null when there is no such line
 */
export function cutTitle(text) {
  // The first character that is not blank starts the line wanted, trimmed; no list of lines
  // is made, as the redraw runs this for every root of a large board.
  const s = textOf(text);
  const start = s.search(/\S/);
  if (start < 0) return null;
  const stop = s.slice(start).search(/[\r\n]/);
  const line = (stop < 0 ? s.slice(start) : s.slice(start, start + stop)).trimEnd();
  if (line.length <= MAX_CHAR) return line; // never more characters than code units
  const chars = Array.from(line);
  return chars.length > MAX_CHAR ? `${chars.slice(0, MAX_CHAR - 1).join('')}…` : line;
}

/** A group's tint as "r,g,b", by the group frames' own rule. */
export const tintOf = groupTint;

/** @param {unknown} group @returns {unknown[]} its member ids, none when the field is odd */
const memberIds = (group) => (group && Array.isArray(group.nodeIds) ? group.nodeIds : []);

/**
 * The heads of the chains among the nodes outside groups: the free nodes that no edge points
 * to (whatever the edge starts from), in node order; when every free node has one, the single
 * free node with the smallest x + y (the earliest on a tie), so that a board of rings still
 * shows a name.
 * @param {object[]} nodes node records, in node order
 * @param {object[]} edges edge records
 * @param {Set<unknown>} grouped ids of the nodes that belong to a group
 * @returns {object[]} the root records
 */
export function chainHeads(nodes, edges, grouped) {
  const pointedTo = new Set();
  for (const e of edges) if (e) pointedTo.add(e.to);
  const free = nodes.filter((n) => !grouped.has(n.id));
  const roots = free.filter((n) => !pointedTo.has(n.id));
  if (roots.length > 0 || free.length === 0) return roots;
  let best = free[0];
  let bestSum = Infinity;
  for (const n of free) {
    const g = nodeGeometry(n);
    if (g.x + g.y < bestSum) {
      best = n;
      bestSum = g.x + g.y;
    }
  }
  return [best];
}

/**
 * Every label of the overview: one per group with members on the board (in the groups' order),
 * then one per titled chain head among the free nodes (in node order).
 * @param {object[]} nodes the node records on the board
 * @param {object[]} edges the edge records
 * @param {object[]} groups the project's group records
 * @param {((id: unknown) => object|null|undefined)|null} [recordOf] the record of a node on the
 *   board by id, the first one of an id; looked up in `nodes` when not given (a board that
 *   keeps an index saves building one at every redraw)
 * @returns {Label[]}
 */
export function overviewLabels(nodes, edges, groups, recordOf = null) {
  let byId = recordOf;
  if (!byId) {
    const index = new Map();
    for (const n of nodes) if (!index.has(n.id)) index.set(n.id, n);
    byId = (id) => index.get(id);
  }
  const grouped = new Set();
  const labels = [];
  for (const group of groups) {
    const members = [];
    for (const id of memberIds(group)) {
      grouped.add(id);
      const n = byId(id);
      if (n) members.push(n); // a repeated id only repeats a rectangle of the bounds
    }
    if (members.length === 0) continue;
    labels.push({
      text: groupName(group.name),
      box: /** @type {Box} */ (unionBox(members.map(nodeGeometry))),
      kind: 'group',
      tint: tintOf(group.color),
    });
  }
  for (const root of chainHeads(nodes, edges, grouped)) {
    const title = cutTitle(root.text);
    if (title !== null) labels.push({ text: title, box: nodeGeometry(root), kind: 'node' });
  }
  return labels;
}

/**
 * Where a label sits at a zoom, in world units: as wide as what it names, its first line just
 * above that thing's middle, its font `BASE` screen px.
 * @param {Box} box
 * @param {number} zoom
 * @returns {{left: number, top: number, width: number, fontSize: number}}
 */
export function placeLabel(box, zoom) {
  const fontSize = BASE / zoom;
  return { left: box.x, top: box.y + box.h / 2 - fontSize, width: box.w, fontSize };
}

/**
 * A redraw asked for often and done at most once: at the next display frame or after
 * `BACKSTOP_MS`, whichever comes first; the other is cancelled.
 * @param {() => void} draw
 * @param {{requestFrame: (cb: () => void) => unknown, cancelFrame: (id: unknown) => void,
 *   setTimer: (cb: () => void, ms: number) => unknown, clearTimer: (id: unknown) => void}} timers
 * @returns {{request: () => void, cancel: () => void, pending: () => boolean}}
 */
export function coalesce(draw, timers) {
  let frame = null;
  let timer = null;
  let waiting = false;
  const cancel = () => {
    if (!waiting) return;
    waiting = false;
    timers.cancelFrame(frame);
    timers.clearTimer(timer);
    frame = timer = null;
  };
  const fire = () => {
    if (!waiting) return;
    cancel();
    draw();
  };
  return {
    request() {
      if (waiting) return;
      waiting = true;
      frame = timers.requestFrame(fire);
      timer = timers.setTimer(fire, BACKSTOP_MS);
    },
    cancel,
    pending: () => waiting,
  };
}

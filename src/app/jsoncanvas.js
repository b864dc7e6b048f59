// The board as a JSON Canvas 1.0 file (`.canvas`), the open format other board tools read, and
// back. Pure: records in, a plain object out, and the other way; records are made by the factories
// the caller passes.
//
// What a canvas cannot say is said the way its readers expect: a group's members are the nodes
// inside its box, an edge's ends are sides, a colour is a hex text or one of six presets. A node
// from a PDF writes its document and page as a last line of text, and marks that line so that our
// own import takes it off again and keeps the passage's source.

import { frameBounds, groupName, groupTint, memberIds, MIN_MEMBERS } from './canvas/groupbox.js';
import { anchorPoint, isPlaced, pointOnBorder, T_MAX } from './canvas/edgepath.js';
import { nodeGeometry, textOf } from './canvas/nodestyle.js';
import { FROM_PDF_BORDER } from './model.js';

/** File type of a JSON Canvas file. */
export const CANVAS_EXTENSION = '.canvas';

/** The six preset colours, as readers of the format usually draw them: red, orange, yellow, green, cyan, purple. */
export const PRESETS = Object.freeze(['#E5484D', '#F76B15', '#E2A336', '#46A758', '#12A594', '#8E4EC6']);

/** Member of a canvas node that holds the passage of a node from a PDF: other readers ignore it. */
const SOURCE_MEMBER = 'tramelotSource';

const SIDES = Object.freeze(['top', 'right', 'bottom', 'left']);

const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const two = (n) => n.toString(16).padStart(2, '0').toUpperCase();
const HEX = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;
const RGB = /^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*[\d.]+\s*)?\)$/i;

/**
 * A colour of ours as a canvas hex colour: hex and rgb()/rgba() texts (their alpha dropped),
 * "r,g,b" tints of groups; a theme variable or anything else has no fixed colour and gives null.
 * @param {unknown} value
 * @returns {string|null}
 */
export function hexOf(value) {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  const hex = HEX.exec(text);
  if (hex) {
    const h = hex[1];
    return `#${(h.length === 3 ? [...h].map((c) => c + c).join('') : h).toUpperCase()}`;
  }
  const m = RGB.exec(text) ?? /^(\d{1,3}),(\d{1,3}),(\d{1,3})$/.exec(text);
  if (!m) return null;
  const parts = [m[1], m[2], m[3]].map(Number);
  return parts.every((v) => v <= 255) ? `#${parts.map(two).join('')}` : null;
}

/**
 * A canvas colour as a hex colour of ours: a preset "1"–"6" or a hex text; anything else is no
 * colour (null), and the record keeps its default.
 * @param {unknown} color
 * @returns {string|null}
 */
export function colorFromCanvas(color) {
  if (typeof color !== 'string') return null;
  const preset = /^[1-6]$/.test(color) ? PRESETS[Number(color) - 1] : null;
  return preset ?? (HEX.test(color.trim()) ? hexOf(color) : null);
}

/**
 * The side of a box a point of its border lies on, walking t clockwise from the top-left corner.
 * @param {{w: number, h: number}} box
 * @param {number} t
 * @returns {'top'|'right'|'bottom'|'left'}
 */
function sideAtT(box, t) {
  const d = Math.min(Math.max(t, 0), T_MAX) * 2 * (box.w + box.h);
  if (d < box.w) return 'top';
  if (d < box.w + box.h) return 'right';
  if (d < 2 * box.w + box.h) return 'bottom';
  return 'left';
}

/**
 * The side an edge end leaves its node from: the side of a placed anchor, or for an automatic
 * one the side facing the other node, where the drawn path leaves.
 * @param {{x: number, y: number, w: number, h: number}} box
 * @param {{x: number, y: number, w: number, h: number}} other
 * @param {unknown} anchor
 * @returns {'top'|'right'|'bottom'|'left'}
 */
export function sideOf(box, other, anchor) {
  if (isPlaced(anchor)) return sideAtT(box, anchor.t);
  const p = anchorPoint(box, other, null);
  if (p.y === box.y && p.x !== box.x && p.x !== box.x + box.w) return 'top';
  if (p.y === box.y + box.h && p.x !== box.x && p.x !== box.x + box.w) return 'bottom';
  return p.x === box.x ? 'left' : 'right';
}

/**
 * The anchor of an end that a canvas side asks for: automatic when that is the side the edge
 * would leave from anyway, else placed at the middle of that side. No side is automatic.
 * @param {{x: number, y: number, w: number, h: number}} box
 * @param {{x: number, y: number, w: number, h: number}} other
 * @param {unknown} side
 * @returns {{t: number}|null}
 */
export function anchorForSide(box, other, side) {
  const at = SIDES.indexOf(/** @type {string} */ (side));
  if (at < 0 || sideOf(box, other, null) === side) return null;
  const { w, h } = box;
  const perimeter = 2 * (w + h);
  if (perimeter <= 0) return null;
  const middle = [w / 2, w + h / 2, w + h + w / 2, 2 * w + h + h / 2][at];
  return { t: middle / perimeter };
}

/** The cap of ours for a canvas end, and back: a canvas knows only arrows. */
export const capFromEnd = (end, fallback) => ((end ?? fallback) === 'arrow' ? 'arrow' : 'none');
export const endFromCap = (cap) => (cap === 'arrow' ? 'arrow' : 'none');

/**
 * The last line a node from a PDF gets: where its passage comes from.
 * @param {string} docName
 * @param {number} page
 */
export const sourceLine = (docName, page) => `Fonte: ${docName}, p. ${page}`;

const whole = (v) => Math.round(v);

/**
 * The board as a JSON Canvas object: group nodes first (drawn lowest), around their members and
 * named; then one text node per node in board order; then the edges between nodes that exist.
 * @param {{nodes?: object[], edges?: object[], groups?: object[], documents?: {id: string, name: string}[]}} board
 * @returns {{nodes: object[], edges: object[]}}
 */
export function toCanvas({ nodes = [], edges = [], groups = [], documents = [] }) {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const docNames = new Map(documents.map((d) => [d.id, d.name]));
  const out = [];
  for (const group of groups) {
    const members = memberIds(group.nodeIds)
      .map((id) => byId.get(id))
      .filter(Boolean);
    const frame = frameBounds(members);
    if (!frame) continue;
    out.push({
      id: group.id,
      type: 'group',
      x: whole(frame.x),
      y: whole(frame.y),
      width: whole(frame.w),
      height: whole(frame.h),
      label: groupName(group.name),
      color: hexOf(groupTint(group.color)) ?? undefined,
    });
  }
  for (const node of nodes) {
    const g = nodeGeometry(node);
    let text = textOf(node.text);
    const source = node.source;
    let extra;
    if (source && typeof source === 'object' && typeof source.docId === 'string') {
      const line = sourceLine(docNames.get(source.docId) ?? 'PDF', source.page);
      text = text ? `${text}\n\n${line}` : line;
      extra = { line, source, docName: docNames.get(source.docId) ?? null };
    }
    out.push({
      id: node.id,
      type: 'text',
      x: whole(g.x),
      y: whole(g.y),
      width: whole(g.w),
      height: whole(g.h),
      text,
      color: hexOf(node.style?.borderColor) ?? undefined,
      [SOURCE_MEMBER]: extra,
    });
  }
  const lines = [];
  for (const edge of edges) {
    const from = byId.get(edge.from);
    const to = byId.get(edge.to);
    if (!from || !to) continue;
    const a = nodeGeometry(from);
    const b = nodeGeometry(to);
    lines.push({
      id: edge.id,
      fromNode: edge.from,
      fromSide: sideOf(a, b, edge.anchorFrom),
      fromEnd: endFromCap(edge.style?.capStart),
      toNode: edge.to,
      toSide: sideOf(b, a, edge.anchorTo),
      toEnd: endFromCap(edge.style?.capEnd),
      color: hexOf(edge.style?.color) ?? undefined,
    });
  }
  return { nodes: out, edges: lines };
}

/**
 * What a canvas node asks for as a text of ours: its text; for a file or a link, what it points at.
 * @returns {{text: string, converted: boolean}|null} null for a kind we do not know
 */
function textOfCanvasNode(node) {
  const str = (v) => (typeof v === 'string' ? v : '');
  switch (node.type) {
    case 'text':
      return { text: str(node.text), converted: false };
    case 'file':
      return { text: `File: ${str(node.file)}${str(node.subpath)}`, converted: true };
    case 'link':
      return { text: `Link: ${str(node.url)}`, converted: true };
    default:
      return null;
  }
}

/** Whether a canvas node has a usable box: four finite numbers, a size above zero. */
const hasGeometry = (n) =>
  finite(n.x) && finite(n.y) && finite(n.width) && finite(n.height) && n.width > 0 && n.height > 0;

/**
 * Checks that a parsed value is a JSON Canvas object: an object whose `nodes` and `edges`, when
 * present, are lists, with at least one of them there (any other JSON object would otherwise
 * make an empty project). Fails with an Error whose message is meant for the user.
 * @param {unknown} data
 * @param {string} fileName
 */
export function checkCanvas(data, fileName) {
  const ok =
    data !== null &&
    typeof data === 'object' &&
    !Array.isArray(data) &&
    ['nodes', 'edges'].every((k) => !Object.hasOwn(data, k) || Array.isArray(data[k])) &&
    ['nodes', 'edges'].some((k) => Object.hasOwn(data, k));
  if (!ok) throw new Error(`"${fileName}" non è un file JSON Canvas`);
}

/**
 * The records a canvas makes: text nodes (files and links turned into text naming them), groups
 * from group nodes with the nodes inside their boxes as members (a node inside nested groups
 * belongs to the smallest), edges between nodes that were made. What was skipped is counted.
 * @param {{nodes?: unknown[], edges?: unknown[]}} data checked by checkCanvas
 * @param {{projectId: string, newNode: Function, newEdge: Function, newGroup: Function}} make
 *   the record factories of the model and a source of ids
 * @returns {{nodes: object[], edges: object[], groups: object[], pendingDocs: {id: string, name: string, pageCount: number}[],
 *   counts: {converted: number, skippedNodes: number, droppedEdges: number}}}
 */
export function fromCanvas(data, make) {
  const counts = { converted: 0, skippedNodes: 0, droppedEdges: 0 };
  const list = (v) => (Array.isArray(v) ? v : []);
  const idOf = new Map();
  const nodes = [];
  const frames = [];
  const pending = new Map();
  for (const item of list(data.nodes)) {
    if (item === null || typeof item !== 'object') {
      counts.skippedNodes++;
      continue;
    }
    if (!hasGeometry(item)) {
      counts.skippedNodes++;
      continue;
    }
    if (item.type === 'group') {
      frames.push(item);
      continue;
    }
    const kind = textOfCanvasNode(item);
    if (!kind) {
      counts.skippedNodes++;
      continue;
    }
    if (kind.converted) counts.converted++;
    let { text } = kind;
    let source = null;
    const extra = item[SOURCE_MEMBER];
    if (item.type === 'text' && extra && typeof extra === 'object' && typeof extra.line === 'string') {
      const ref = readSource(extra.source);
      if (ref && text.endsWith(extra.line)) {
        text = text.slice(0, text.length - extra.line.length).replace(/\n\n$/, '');
        source = ref;
        const name = typeof extra.docName === 'string' ? extra.docName : null;
        if (name && !pending.has(ref.docId)) pending.set(ref.docId, { id: ref.docId, name, pageCount: 0 });
      }
    }
    const record = make.newNode(make.projectId, { x: item.x, y: item.y, text, source });
    record.w = item.width;
    record.h = item.height;
    const color = colorFromCanvas(item.color);
    // A passage's own border comes back as it was, its transparency included.
    if (color && !(source && color === hexOf(FROM_PDF_BORDER))) record.style.borderColor = color;
    if (typeof item.id === 'string' && !idOf.has(item.id)) idOf.set(item.id, record);
    nodes.push(record);
  }
  const groups = groupsFromFrames(frames, nodes, make);
  const edges = [];
  for (const item of list(data.edges)) {
    const from = item && typeof item === 'object' ? idOf.get(item.fromNode) : undefined;
    const to = item && typeof item === 'object' ? idOf.get(item.toNode) : undefined;
    if (!from || !to) {
      counts.droppedEdges++;
      continue;
    }
    const edge = make.newEdge(make.projectId, from.id, to.id);
    const a = nodeGeometry(from);
    const b = nodeGeometry(to);
    edge.anchorFrom = anchorForSide(a, b, item.fromSide);
    edge.anchorTo = anchorForSide(b, a, item.toSide);
    edge.style.capStart = capFromEnd(item.fromEnd, 'none');
    edge.style.capEnd = capFromEnd(item.toEnd, 'arrow');
    const color = colorFromCanvas(item.color);
    if (color) edge.style.color = color;
    edges.push(edge);
  }
  return { nodes, edges, groups, pendingDocs: [...pending.values()], counts };
}

/** A passage reference read back from our own member, or null when it is not one. */
function readSource(value) {
  if (!value || typeof value !== 'object') return null;
  const { docId, page, rects, text } = value;
  if (typeof docId !== 'string' || !Number.isInteger(page) || page < 1 || !Array.isArray(rects)) return null;
  const boxes = rects.filter((r) => r && ['x', 'y', 'w', 'h'].every((k) => finite(r[k])));
  return { docId, page, rects: boxes.map(({ x, y, w, h }) => ({ x, y, w, h })), text: textOf(text) };
}

/** Groups from group boxes: each node joins the smallest box that holds it whole. */
function groupsFromFrames(frames, nodes, make) {
  const inside = (f, n) => n.x >= f.x && n.y >= f.y && n.x + n.w <= f.x + f.width && n.y + n.h <= f.y + f.height;
  const members = frames.map(() => []);
  for (const node of nodes) {
    let best = -1;
    frames.forEach((f, i) => {
      if (inside(f, node) && (best < 0 || f.width * f.height < frames[best].width * frames[best].height)) best = i;
    });
    if (best >= 0) members[best].push(node.id);
  }
  const groups = [];
  frames.forEach((f, i) => {
    if (members[i].length < MIN_MEMBERS) return;
    const group = make.newGroup(make.projectId, members[i], typeof f.label === 'string' ? f.label : undefined);
    const color = colorFromCanvas(f.color);
    if (color) group.color = hexToTint(color);
    groups.push(group);
  });
  return groups;
}

/** "#RRGGBB" as the "r,g,b" tint of a group. */
function hexToTint(hex) {
  const v = parseInt(hex.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255].join(',');
}

// The flowchart as one vector image, in world coordinates, built from the board's current layout:
// what is printed (the selection or everything, whole groups only, edges between printed nodes),
// the bounds, and the drawing in paper colours. The image is a plain tree of elements, so that
// it can be built and checked without a page; print.js turns it into elements.
// Text is set by the same layout engine as on the board (HTML inside the image), so it wraps at
// the same places, lists hang the same way, and nothing is measured twice.

import { NODE_STYLE } from './model.js';
import { growBox, unionBox } from './geometry.js';
import { hasListItems } from './canvas/lists.js';
import { cleanGroupName, frameBounds, groupTint, presentMembers } from './canvas/groupbox.js';
import { safeImageUrl, styleDeclarations, textOf } from './canvas/nodestyle.js';
import { dataUrlPictureSize, decodable } from './canvas/picturesize.js';
import { printBackground, printColor } from './printcolor.js';

/** White margin around the content, in world units. */
export const MARGIN = 28;

export const SANS = "'DM Sans', system-ui, -apple-system, sans-serif";

/**
 * @typedef {{tag: string, attrs?: Record<string, string|number>, children?: Tree[], text?: string, box?: Box}} Tree
 * An element: its name, attributes, children, or the text it holds. Children of a
 * foreignObject are HTML elements. `box`, not drawn, is where a node or an edge lies.
 * @typedef {import('./geometry.js').Box} Box
 * @typedef {{record: object, box: Box, drawn?: boolean}} PrintNode a node record and its box; `drawn`:
 *   its height is the one drawn on the board (else the record's, a minimum)
 * @typedef {{from: string, to: string, d: string, color: string, width: number, dashArray: string|null, caps: string}} PrintEdge
 * @typedef {{nodes: PrintNode[], edges: PrintEdge[], groups: object[], selectedIds?: Iterable<string>}} PrintBoard
 */

/**
 * What goes on the sheet: the selected nodes when there are any, else all; each group shown on
 * the board whose members on the board are all printed, with its frame; each edge whose two ends
 * are printed.
 * @param {PrintBoard} board
 * @returns {{nodes: PrintNode[], edges: PrintEdge[], groups: {record: object, box: Box}[]}}
 */
export function printedParts({ nodes, edges, groups, selectedIds = [] }) {
  const onBoard = new Map(nodes.map((n) => [String(n.record.id), n]));
  const selected = new Set([...selectedIds].map(String).filter((id) => onBoard.has(id)));
  const printed = selected.size > 0 ? nodes.filter((n) => selected.has(String(n.record.id))) : nodes;
  const ids = new Set(printed.map((n) => String(n.record.id)));

  const shownGroups = [];
  for (const record of groups) {
    const present = presentMembers(record?.nodeIds, (id) => onBoard.get(id)?.record);
    // A frame with a hole in it would confuse more than help.
    if (present.length === 0 || !present.every((r) => ids.has(String(r.id)))) continue;
    // The frame the board draws, from the members' records.
    shownGroups.push({ record, box: /** @type {Box} */ (frameBounds(present)) });
  }
  const shownEdges = edges.filter((e) => ids.has(String(e.from)) && ids.has(String(e.to)));
  return { nodes: printed, edges: shownEdges, groups: shownGroups };
}

/**
 * The smallest box holding every printed node and group box, grown by MARGIN on each side.
 * @param {Box[]} boxes at least one
 * @returns {Box}
 */
export function printBounds(boxes) {
  return growBox(/** @type {Box} */ (unionBox(boxes)), MARGIN);
}

/** @param {{record: object, box: Box}} group @returns {Tree[]} */
function groupTree({ record, box }) {
  const rgb = groupTint(record.color);
  const out = [
    {
      tag: 'rect',
      attrs: {
        x: box.x,
        y: box.y,
        width: box.w,
        height: box.h,
        rx: 12,
        ry: 12,
        fill: `rgba(${rgb},0.09)`,
        stroke: `rgba(${rgb},0.6)`,
        'stroke-width': 1.5,
      },
      box,
    },
  ];
  // The name cleaned as groups keep it (one line); a record without one prints no label.
  const name = cleanGroupName(record.name);
  if (name !== '') {
    out.push({
      tag: 'text',
      attrs: {
        x: box.x + 10,
        y: box.y + 17,
        'font-family': SANS,
        'font-size': 11,
        'font-weight': 600,
        fill: `rgb(${rgb})`,
      },
      text: name,
      box,
    });
  }
  return out;
}

/**
 * The box a path's points span: its ends and control points, which hold the whole curve. Only
 * absolute commands with coordinate pairs are read, as the board's edge paths are.
 * @param {string} d
 * @returns {Box|null}
 */
export function pathBox(d) {
  const numbers =
    String(d)
      .match(/-?\d*\.?\d+(?:e[-+]?\d+)?/gi)
      ?.map(Number) ?? [];
  const xs = numbers.filter((_, i) => i % 2 === 0);
  const ys = numbers.filter((_, i) => i % 2 === 1);
  if (ys.length === 0) return null;
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

/**
 * @typedef {{color: (value: unknown, fallback: string) => string, background: (value: unknown) => string,
 *   page: string}} Palette how stored colours are drawn, and the page's colour
 */

/** The paper's colours: the theme's defaults turned into ink on white. */
export const PAPER = Object.freeze({ color: printColor, background: printBackground, page: '#ffffff' });

/** @param {PrintEdge} edge @param {Palette} palette @returns {Tree[]} */
function edgeTree(edge, palette) {
  const color = palette.color(edge.color, '#555b6b');
  const line = {
    tag: 'path',
    attrs: {
      d: edge.d,
      fill: 'none',
      stroke: color,
      'stroke-width': edge.width,
      'stroke-linecap': 'round',
      'stroke-linejoin': 'round',
    },
  };
  if (edge.dashArray) line.attrs['stroke-dasharray'] = edge.dashArray;
  // Where the edge lies, caps and stroke included, for a print that draws only part of the image.
  const span = pathBox(edge.d);
  const box = span ? growBox(span, 16 + 4 * (Number(edge.width) || 0)) : undefined;
  line.box = box;
  // The caps are filled shapes in the line's colour, as on the board.
  return edge.caps ? [line, { tag: 'path', attrs: { d: edge.caps, fill: color }, box }] : [line];
}

// The board's look of a node, except its colours: these are the paper ones.
const SCREEN_COLORS = new Set(['background-color', 'color', 'border-color']);

/** @param {object} style @param {Palette} palette @returns {string} the node's inline style */
function nodeStyle(style, palette) {
  const s = style && typeof style === 'object' ? style : {};
  let css =
    `background-color:${palette.background(s.bg ?? NODE_STYLE.bg)};` +
    `color:${palette.color(s.fg ?? NODE_STYLE.fg, '#1a1e27')};` +
    `border-color:${palette.color(s.borderColor ?? NODE_STYLE.borderColor, '#c4c9d4')}`;
  const decl = styleDeclarations(s);
  for (const prop of Object.keys(decl)) if (!SCREEN_COLORS.has(prop)) css += `;${prop}:${decl[prop]}`;
  return css;
}

// Only a line that begins with a bullet, a dash or a digit can be a list item.
const MAYBE_LIST = /(?:^|\n)[^\S\n]*[•‣▪\-0-9]/;

/**
 * A node's box on paper with its content, as HTML; it fills the box it is put in.
 * @param {object} record
 * @param {Palette} [palette]
 * @returns {Tree}
 */
export function nodeContent(record, palette = PAPER) {
  const text = textOf(record.text);
  const isImage = !!record.image && typeof record.image === 'object';
  const list = MAYBE_LIST.test(text) && hasListItems(text);
  const children = [];
  if (isImage) {
    const image = record.image;
    // A picture too large to decode is left out, as on the board.
    const vetted = safeImageUrl(image.dataUrl);
    const src = vetted !== null && decodable(dataUrlPictureSize(vetted)) ? vetted : null;
    const ok = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
    const ratio = ok(image.w) && ok(image.h) ? `aspect-ratio:${image.w} / ${image.h}` : '';
    if (src !== null) children.push({ tag: 'img', attrs: { class: 'print-pic', src, alt: '', style: ratio } });
    else children.push({ tag: 'div', attrs: { class: 'print-pic missing', style: ratio } });
    if (text.trim() !== '') children.push({ tag: 'div', attrs: { class: 'print-text print-caption' }, text });
  } else {
    children.push({ tag: 'div', attrs: { class: 'print-text' }, text });
  }
  const cls = `print-node${isImage ? ' print-image' : ''}${list ? ' print-list' : ''}`;
  return { tag: 'div', attrs: { class: cls, style: nodeStyle(record.style, palette) }, children };
}

/** @param {PrintNode} node @param {Palette} palette @returns {Tree} */
function nodeTree({ record, box }, palette) {
  return {
    tag: 'foreignObject',
    attrs: { x: box.x, y: box.y, width: box.w, height: box.h },
    children: [nodeContent(record, palette)],
    box,
  };
}

/**
 * The size of the smallest text of the printed nodes, in world units: each node's font size
 * (13 when unset), 12 for a picture's caption.
 * @param {PrintNode[]} nodes
 * @returns {number} 0 when there is no node
 */
export function smallestText(nodes) {
  let smallest = Infinity;
  for (const { record } of nodes) {
    const size = record.style?.fontSize;
    const own = typeof size === 'number' && Number.isFinite(size) && size > 0 ? size : NODE_STYLE.fontSize;
    const caption = record.image && typeof record.image === 'object' && textOf(record.text).trim() !== '';
    smallest = Math.min(smallest, caption ? Math.min(own, 12) : own);
  }
  return Number.isFinite(smallest) ? smallest : 0;
}

/**
 * The image of the board, or null when the board has no node. Drawn bottom to top: a white
 * page, the groups, the edges, the nodes. Its view box is the bounds, in world units.
 * @param {PrintBoard} board
 * @param {Palette} [palette] paper colours unless another is given (an image of the screen)
 * @returns {{svg: Tree, width: number, height: number, box: Box, smallest: number}|null} `smallest`: the
 *   size of the smallest node text, world units
 */
export function buildPrintSvg(board, palette = PAPER) {
  if (!board || board.nodes.length === 0) return null;
  const parts = printedParts(board);
  const box = printBounds([...parts.nodes.map((n) => n.box), ...parts.groups.map((g) => g.box)]);
  const children = [{ tag: 'rect', attrs: { x: box.x, y: box.y, width: box.w, height: box.h, fill: palette.page } }];
  for (const g of parts.groups) children.push(...groupTree(g));
  for (const e of parts.edges) children.push(...edgeTree(e, palette));
  for (const n of parts.nodes) children.push(nodeTree(n, palette));
  const svg = {
    tag: 'svg',
    attrs: {
      xmlns: 'http://www.w3.org/2000/svg',
      viewBox: `${box.x} ${box.y} ${box.w} ${box.h}`,
      width: box.w,
      height: box.h,
    },
    children,
  };
  return { svg, width: box.w, height: box.h, box, smallest: smallestText(parts.nodes) };
}

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
const escape = (v) => String(v).replace(/[&<>"]/g, (c) => ESCAPES[c]);
// HTML elements that have no content and no end tag.
const EMPTY = new Set(['img']);

/**
 * The markup of an image tree, as the HTML parser reads it inside a document (an inline svg; the
 * content of a foreignObject is HTML). Every text and attribute value is escaped.
 * @param {Tree} tree
 * @returns {string}
 */
export function toMarkup(tree) {
  let out = `<${tree.tag}`;
  if (tree.attrs) for (const k of Object.keys(tree.attrs)) out += ` ${k}="${escape(tree.attrs[k])}"`;
  if (EMPTY.has(tree.tag)) return `${out}>`;
  out += '>';
  if (tree.text !== undefined) out += escape(tree.text);
  if (tree.children) for (const child of tree.children) out += toMarkup(child);
  return `${out}</${tree.tag}>`;
}

/**
 * How the image sits on a portrait page: a diagram wider than tall is turned a quarter turn
 * clockwise, so that it fills the sheet; it is read by turning the sheet.
 * @param {number} width
 * @param {number} height
 * @returns {{rotated: boolean, viewBox: string, transform: string|null}} the frame around the image
 */
export function pageFrame(width, height) {
  if (width > height)
    return { rotated: true, viewBox: `0 0 ${height} ${width}`, transform: `translate(${height} 0) rotate(90)` };
  return { rotated: false, viewBox: `0 0 ${width} ${height}`, transform: null };
}

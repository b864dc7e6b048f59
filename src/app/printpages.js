// The flowchart on several sheets: a first sheet with the whole image small and the grid of the
// tiles drawn on it, then one sheet per tile, each the same drawing as the one-page print seen
// through the tile's window, with its label above it and the marks where it is trimmed to be taped
// to its neighbours. Pure: markup out of the image's tree and the plan of printtiles.js.

import { pageFrame, SANS, toMarkup } from './printsvg.js';
import { LABEL_BAND_MM, OVERLAP_MM } from './printtiles.js';

/** Size of a tile's label on paper, in millimetres. */
const LABEL_MM = 3.5;
/** Length of a crop mark on paper, in millimetres. */
const MARK_MM = 6;
const INK = '#555b6b';

/** @typedef {import('./printsvg.js').Tree} Tree @typedef {import('./printsvg.js').Box} Box */
/** @typedef {ReturnType<typeof import('./printtiles.js').tilePlan>} Plan */

const meets = (a, b) => a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;

/**
 * The markup of a sheet: a tree whose coordinates are those of `box`, fitted to the sheet and
 * turned a quarter turn when wider than tall, as the one-page print does.
 * @param {Box} box
 * @param {string} inner markup in the box's coordinates
 */
function sheet(box, inner) {
  const frame = pageFrame(box.w, box.h);
  const svg = `<svg viewBox="${box.x} ${box.y} ${box.w} ${box.h}" width="${box.w}" height="${box.h}" overflow="hidden">${inner}</svg>`;
  const body = frame.transform ? `<g transform="${frame.transform}">${svg}</g>` : svg;
  return `<div class="print-page"><svg viewBox="${frame.viewBox}" preserveAspectRatio="xMidYMid meet">${body}</svg></div>`;
}

/**
 * A line of text on a white ground, so that it reads over the drawing.
 * @param {number} x
 * @param {number} y top
 * @param {number} size world units
 * @param {string} text
 */
function label(x, y, size, text) {
  const pad = size * 0.3;
  const width = text.length * size * 0.62 + 2 * pad;
  return [
    { tag: 'rect', attrs: { x, y, width, height: size * 1.5, fill: '#ffffff', 'fill-opacity': 0.85 } },
    {
      tag: 'text',
      attrs: {
        x: x + pad,
        y: y + size * 1.1,
        'font-family': SANS,
        'font-size': size,
        'font-weight': 600,
        fill: '#1a1e27',
      },
      text,
    },
  ];
}

/**
 * The marks on a tile where it is trimmed: on each side that a neighbour overlaps, short strokes
 * at both ends of the line where the neighbour's own part begins.
 * @param {Plan['tiles'][number]} tile
 * @param {Plan} plan
 * @returns {Tree[]}
 */
function cropMarks(tile, plan) {
  const mark = MARK_MM / plan.scale;
  const overlap = OVERLAP_MM / plan.scale;
  const stroke = { stroke: INK, 'stroke-width': 0.3 / plan.scale, fill: 'none' };
  const lines = [];
  const line = (x1, y1, x2, y2) => lines.push({ tag: 'line', attrs: { x1, y1, x2, y2, ...stroke } });
  const right = tile.x + tile.w;
  const bottom = tile.y + tile.h;
  if (tile.col < plan.cols - 1) {
    const x = right - overlap;
    line(x, tile.y, x, tile.y + mark);
    line(x, bottom - mark, x, bottom);
  }
  if (tile.row < plan.rows - 1) {
    const y = bottom - overlap;
    line(tile.x, y, tile.x + mark, y);
    line(right - mark, y, right, y);
  }
  return lines;
}

/**
 * One tile's sheet: the image's elements that reach into the tile, with its crop marks, under the
 * strip that holds its label: nothing of the drawing runs under the label.
 * @param {Tree} image the image's svg tree
 * @param {Plan['tiles'][number]} tile
 * @param {Plan} plan
 * @param {string} name the board's name
 */
export function tileSheet(image, tile, plan, name) {
  const box = { x: tile.x, y: tile.y, w: tile.w, h: tile.h };
  let drawing = '';
  for (const child of image.children ?? []) if (!child.box || meets(child.box, box)) drawing += toMarkup(child);
  for (const t of cropMarks(tile, plan)) drawing += toMarkup(t);
  const strip = LABEL_BAND_MM / plan.scale;
  const size = LABEL_MM / plan.scale;
  const text = name ? `${tile.label} · ${name}` : tile.label;
  let inner = `<svg x="${box.x}" y="${box.y}" width="${box.w}" height="${box.h}" viewBox="${box.x} ${box.y} ${box.w} ${box.h}" overflow="hidden">${drawing}</svg>`;
  for (const t of label(tile.x, tile.y - strip + (strip - size * 1.5) / 2, size, text)) inner += toMarkup(t);
  return sheet({ x: box.x, y: box.y - strip, w: box.w, h: box.h + strip }, inner);
}

/**
 * The first sheet: the whole image small, the tiles' grid over it with their labels, and the
 * board's name.
 * @param {{svg: Tree, box: Box}} image
 * @param {Plan} plan
 * @param {string} name
 */
export function overviewSheet(image, plan, name) {
  const { box } = image;
  // A size that reads on the fitted sheet: a share of the image's longer side.
  const size = Math.max(box.w, box.h) / 60;
  // The same drawing, texts included: small, but whole, and the one sheet where a note cut by a
  // tile's edge reads in one piece.
  let inner = '';
  for (const child of image.svg.children ?? []) inner += toMarkup(child);
  const grid = {
    stroke: '#a07030',
    'stroke-width': size / 8,
    fill: 'none',
    'stroke-dasharray': `${size / 2} ${size / 3}`,
  };
  for (const tile of plan.tiles) {
    inner += toMarkup({ tag: 'rect', attrs: { x: tile.x, y: tile.y, width: tile.w, height: tile.h, ...grid } });
    for (const t of label(tile.x + size * 0.3, tile.y + size * 0.3, size, tile.label)) inner += toMarkup(t);
  }
  // The grid may reach past the image on its right and bottom sides.
  const last = plan.tiles[plan.tiles.length - 1];
  const whole = {
    x: box.x,
    y: box.y,
    w: Math.max(box.w, last.x + last.w - box.x),
    h: Math.max(box.h, last.y + last.h - box.y),
  };
  const title = `${name ? `${name} · ` : ''}${plan.tiles.length} pagine`;
  for (const t of label(whole.x, whole.y - size * 2, size * 1.2, title)) inner += toMarkup(t);
  return sheet({ x: whole.x, y: whole.y - size * 2.2, w: whole.w, h: whole.h + size * 2.2 }, inner);
}

/**
 * The print container's content for several sheets: the overview, then the tiles in reading order.
 * @param {{svg: Tree, box: Box}} image
 * @param {Plan} plan
 * @param {string} name
 */
export function pagesMarkup(image, plan, name) {
  let out = overviewSheet(image, plan, name);
  for (const tile of plan.tiles) out += tileSheet(image.svg, tile, plan, name);
  return out;
}

// Which node views the page needs on a large board: the ones whose box meets the visible part
// of the world, widened by a margin so that a pan of a few hundred pixels needs no new views. The rest of a
// large board stays out of the page, where it costs no style, layout or painting. A view's
// drawn height is not known before it is laid out, so the box is taken from an estimate that
// errs on the tall side: a wrongly kept view costs a little, a wrongly dropped one would show
// as a hole.
// Pure: plain numbers and records.

import { meets } from '../geometry.js';
import { NODE_STYLE } from '../model.js';
import { nodeGeometry, textOf } from './nodestyle.js';

/** @typedef {import('../geometry.js').Box} Rect world units */

/**
 * A layer culls its views only from this many records on: a board of ordinary size keeps every
 * view in the page, where tools and tests find them all; culling is for boards of thousands.
 */
export const CULL_FROM = 400;

/** The margin around the visible part, as a share of its width and height on each side. */
export const CULL_MARGIN = 0.75;
/** ... and at least this many screen px, so that a small pane still keeps a useful reserve. */
export const CULL_MIN_MARGIN = 400;

/**
 * The world rectangle a viewport shows.
 * @param {{panX: number, panY: number, zoom: number}} view
 * @param {number} width screen px
 * @param {number} height screen px
 * @returns {Rect}
 */
export function visibleRect(view, width, height) {
  const z = view.zoom > 0 ? view.zoom : 1;
  return { x: 0 - view.panX / z, y: 0 - view.panY / z, w: width / z, h: height / z };
}

/**
 * The rectangle kept in the page for a visible one: grown on each side by CULL_MARGIN of its
 * size, and at least CULL_MIN_MARGIN screen px at `zoom`.
 * @param {Rect} rect
 * @param {number} zoom
 * @returns {Rect}
 */
export function keptRect(rect, zoom) {
  const min = CULL_MIN_MARGIN / (zoom > 0 ? zoom : 1);
  const mx = Math.max(rect.w * CULL_MARGIN, min);
  const my = Math.max(rect.h * CULL_MARGIN, min);
  return { x: rect.x - mx, y: rect.y - my, w: rect.w + 2 * mx, h: rect.h + 2 * my };
}

/**
 * Whether the views kept for `kept` still serve the visible rectangle `rect`: it lies inside,
 * and is not so much smaller that most of the kept views are far out of sight (after a zoom in).
 * @param {Rect|null} kept
 * @param {Rect} rect
 */
export function stillServes(kept, rect) {
  if (!kept) return false;
  const inside =
    rect.x >= kept.x && rect.y >= kept.y && rect.x + rect.w <= kept.x + kept.w && rect.y + rect.h <= kept.y + kept.h;
  return inside && rect.w * rect.h * 16 >= kept.w * kept.h;
}

// Generous text metrics: wider letters and more lines than the node font really takes.
const CHAR_EM = 0.62;
const LINE_EM = 1.45;
const PAD_X = 24 + 2;
const PAD_Y = 20 + 2;
const CAPTION_EXTRA = 30;

const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

/**
 * A height at least as tall as the node's view will be drawn: its record height, or what its
 * text (and picture) would take when that is more. Only an estimate for keeping views.
 * @param {object} record
 * @returns {number}
 */
export function tallEstimate(record) {
  const g = nodeGeometry(record);
  const style = record.style && typeof record.style === 'object' ? record.style : {};
  const font = positive(style.fontSize) ? Math.min(style.fontSize, 200) : NODE_STYLE.fontSize;
  const inner = Math.max(1, g.w - PAD_X);
  const perLine = Math.max(1, Math.floor(inner / (font * CHAR_EM)));
  const text = textOf(record.text);
  let lines = 0;
  let start = 0;
  // Every line of the text, wrapped at the estimated width.
  for (;;) {
    const end = text.indexOf('\n', start);
    const len = (end === -1 ? text.length : end) - start;
    lines += Math.max(1, Math.ceil(len / perLine));
    if (end === -1) break;
    start = end + 1;
  }
  let h = lines * font * LINE_EM + PAD_Y;
  const image = record.image;
  if (image && typeof image === 'object') {
    const ratio = positive(image.w) && positive(image.h) ? image.h / image.w : 1;
    h += g.w * ratio + CAPTION_EXTRA;
  }
  return Math.max(g.h, Math.ceil(h));
}

/**
 * The box a node is kept for: its record box with the estimated height.
 * @param {object} record
 * @returns {Rect}
 */
export function keptBox(record) {
  const g = nodeGeometry(record);
  return { x: g.x, y: g.y, w: g.w, h: tallEstimate(record) };
}

/**
 * Views a layer builds in one frame, besides those on screen, while the view stands still: a
 * new choice builds at once only what is on screen, the rest of it a few a frame, nearest
 * first, so that a pan past the margin or a jump out of the zoom does not build a hundred views
 * in one frame.
 */
export const CULL_STEP = { nodes: 12, edges: 40 };

/**
 * How far apart two boxes lie: 0 when they meet, else the longer of the two gaps across.
 * @param {Rect} a @param {Rect} b
 */
export function gap(a, b) {
  const dx = Math.max(0, a.x - (b.x + b.w), b.x - (a.x + a.w));
  const dy = Math.max(0, a.y - (b.y + b.h), b.y - (a.y + a.h));
  return Math.max(dx, dy);
}

/**
 * Which of the views to add are built now: every one whose box meets the visible rectangle
 * (or has no box), then the nearest others up to `step`; the rest wait, nearest first.
 * @template T
 * @param {T[]} items
 * @param {(item: T) => Rect|null} boxOf
 * @param {Rect|null} visible null: everything now
 * @param {number} step
 * @returns {{now: T[], later: T[]}}
 */
export function firstViews(items, boxOf, visible, step) {
  if (!visible || items.length <= step) return { now: [...items], later: [] };
  const now = [];
  /** @type {[number, T][]} */
  const rest = [];
  for (const item of items) {
    const box = boxOf(item);
    if (!box || meets(visible, box)) now.push(item);
    else rest.push([gap(visible, box), item]);
  }
  rest.sort((a, b) => a[0] - b[0]);
  const taken = Math.max(0, Math.min(step, rest.length));
  for (let i = 0; i < taken; i++) now.push(rest[i][1]);
  return { now, later: rest.slice(taken).map((r) => r[1]) };
}

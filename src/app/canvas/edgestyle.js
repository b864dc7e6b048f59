// What an edge record's style may put on screen. Styles come from project.json or an imported
// file, so every value is data: a colour is drawn only when it is plainly a colour, and an
// unknown dash or cap, or a width that is not a positive number, draws as the default. Nothing
// here changes a record: what the file holds is saved back untouched.

import { EDGE_STYLE } from '../model.js';
import { safeColor } from './nodestyle.js';

/** Radius of the two anchor handles, in world units. */
export const HANDLE_R = 6;
/** Width an edge is drawn at while the pointer is over it, whatever its own width. */
export const HOVER_WIDTH = 3;
/** Screen px a handle must travel before a press becomes a drag (3 px is still a click). */
export const DRAG_THRESHOLD = 4;
/** Widths beyond this are taken as slips in a hand-written file, not as intentions. */
const MAX_WIDTH = 64;

/** The end caps an edge may carry; "none" draws nothing. */
export const CAPS = Object.freeze(['none', 'arrow', 'circle', 'square']);
/** The strokes an edge may be drawn with. */
export const DASHES = Object.freeze(['solid', 'dashed', 'dotted']);

// Three decimals are plenty for a dash pattern and keep 3 × 1.1 from printing as 3.3000000000000003.
const num = (v) => Math.round(v * 1000) / 1000;

/**
 * The dash pattern of a stroke, scaled with its width so the rhythm looks the same at any
 * width; null for a continuous line. Dots are dashes of 0.1 that the round line ends turn into
 * dots as wide as the line.
 * @param {string} dash
 * @param {number} width
 * @returns {string|null}
 */
export function dashArray(dash, width) {
  if (dash === 'dashed') return `${num(3 * width)} ${num(2.2 * width)}`;
  if (dash === 'dotted') return `0.1 ${num(2 * width)}`;
  return null;
}

/** Stroke width of the invisible line that takes the pointer: wide enough for a finger. */
export const hitWidth = (width) => Math.max(14, 5 * width);

// A board has a handful of colours: check each once.
/** @type {Map<unknown, string>} */
const colors = new Map();
function colorOf(value) {
  let c = colors.get(value);
  if (c === undefined) {
    c = safeColor(value) ?? EDGE_STYLE.color;
    if (colors.size < 256) colors.set(value, c);
  }
  return c;
}

/**
 * The look to draw for an edge's stored style: every value usable, defaults where the stored
 * one is missing or odd.
 * @param {unknown} style
 * @returns {{color: string, width: number, dash: string, dashArray: string|null, capStart: string, capEnd: string, hitWidth: number}}
 */
export function edgeLook(style) {
  const s = style && typeof style === 'object' ? /** @type {Record<string, unknown>} */ (style) : {};
  const color = colorOf(s.color);
  const w = s.width;
  const width = typeof w === 'number' && w > 0 && w <= MAX_WIDTH ? w : EDGE_STYLE.width;
  const dash = DASHES.includes(/** @type {string} */ (s.dash)) ? String(s.dash) : EDGE_STYLE.dash;
  const cap = (v, fallback) => (CAPS.includes(/** @type {string} */ (v)) ? String(v) : fallback);
  return {
    color,
    width,
    dash,
    dashArray: dashArray(dash, width),
    capStart: cap(s.capStart, EDGE_STYLE.capStart),
    capEnd: cap(s.capEnd, EDGE_STYLE.capEnd),
    hitWidth: hitWidth(width),
  };
}

// Colours on paper. The print is always light: the theme's default colours (stored as token
// references such as "var(--bg3)") become paper colours, while the colours the user picked pass
// unchanged. Background tints tuned to stand out on the dark board would vanish on white paper,
// so faint ones are printed stronger.

import { safeColor } from './canvas/nodestyle.js';

/** Paper colour of each theme token a stored style may name. */
export const TOKEN_PRINT = Object.freeze({
  'var(--bg2)': '#f4f6fa',
  'var(--bg3)': '#ffffff',
  'var(--bg4)': '#eef1f6',
  'var(--text)': '#1a1e27',
  'var(--text2)': '#3d4453',
  'var(--text3)': '#555b6b',
  'var(--border)': '#c4c9d4',
  'var(--border2)': '#aeb4c0',
});

/** A background tint with an alpha below this is printed with TINT_ALPHA. */
export const TINT_THRESHOLD = 0.35;
export const TINT_ALPHA = 0.3;

const TOKEN = /^var\(\s*(--[A-Za-z0-9_-]+)\s*\)$/;

/**
 * The colour to print for a stored colour: the paper colour of a theme token, the value itself
 * for any other colour, the fallback when there is none or it is not plainly a colour (the board
 * draws its default for such a value too).
 * @param {unknown} value
 * @param {string} fallback
 * @returns {string}
 */
export function printColor(value, fallback) {
  const c = safeColor(value);
  if (c === null) return fallback;
  // "var( --bg3 )" names the same token as "var(--bg3)".
  const token = TOKEN.exec(c);
  const key = token ? `var(${token[1]})` : c;
  return Object.hasOwn(TOKEN_PRINT, key) ? TOKEN_PRINT[key] : key;
}

const COMMAS = /^rgba?\(\s*([^,()]+?)\s*,\s*([^,()]+?)\s*,\s*([^,()]+?)\s*,\s*([^,()]+?)\s*\)$/i;
const SPACES = /^rgba?\(\s*(\S+)\s+(\S+)\s+(\S+)\s*\/\s*([^\s)]+)\s*\)$/i;

/** @param {string} a an alpha as written: a number or a percentage @returns {number} */
function alphaOf(a) {
  return a.endsWith('%') ? Number(a.slice(0, -1)) / 100 : Number(a);
}

/**
 * The background to print for a stored one: its print colour (white when missing); an rgb/rgba
 * colour with an alpha below 0.35 keeps its red, green and blue at alpha 0.3.
 * @param {unknown} value
 * @returns {string}
 */
export function printBackground(value) {
  const c = printColor(value, '#ffffff');
  const m = COMMAS.exec(c) ?? SPACES.exec(c);
  if (!m) return c;
  const alpha = alphaOf(m[4]);
  if (!Number.isFinite(alpha) || alpha >= TINT_THRESHOLD) return c;
  return `rgba(${m[1]},${m[2]},${m[3]},${TINT_ALPHA})`;
}

// What a node record may put on screen. Records come from project.json or from an imported
// file, so every value is data: a colour is drawn only when it is plainly a colour, a picture
// only when it is an inline image, and odd geometry falls back to something drawable instead
// of throwing. Nothing here changes a record: what the file holds is saved back untouched.

import { NODE_STYLE, TEXT_NODE_H, TEXT_NODE_W } from '../model.js';

/** A click opens the editor only after this wait; a second click within it is a double click. */
export const CLICK_DELAY = 250;
/** Screen px from the press point at which a press becomes a move (3 px is still a click). */
export const DRAG_THRESHOLD = 4;

// CSS named colours (CSS Color 4), plus transparent and currentcolor.
const NAMED = new Set(
  (
    'aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue ' +
    'blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk ' +
    'crimson cyan darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki ' +
    'darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen ' +
    'darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue ' +
    'dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite ' +
    'gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki ' +
    'lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan ' +
    'lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen ' +
    'lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen ' +
    'magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen ' +
    'mediumslateblue mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream ' +
    'mistyrose moccasin navajowhite navy oldlace olive olivedrab orange orangered orchid ' +
    'palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru pink plum ' +
    'powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown ' +
    'seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen ' +
    'steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow ' +
    'yellowgreen transparent currentcolor'
  ).split(' '),
);

const TOKEN = /^var\(\s*--[A-Za-z0-9_-]+\s*\)$/;
const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
// rgb()/rgba() with plain numbers or percentages only, in the comma or the space syntax.
const NUM = String.raw`[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?%?`;
const RGB = new RegExp(
  String.raw`^rgba?\(\s*${NUM}\s*(?:,\s*${NUM}\s*,\s*${NUM}\s*(?:,\s*${NUM}\s*)?|\s+${NUM}\s+${NUM}\s*(?:\/\s*${NUM}\s*)?)\)$`,
  'i',
);

/**
 * The colour to draw for a stored style value, or null when the value is not plainly a colour
 * (a `url(…)`, an expression, a second declaration, anything else): such a value is ignored
 * when drawing and the default look applies.
 * @param {unknown} value
 * @returns {string|null}
 */
export function safeColor(value) {
  if (typeof value !== 'string') return null;
  const v = value.trim();
  if (v.length > 200) return null;
  if (TOKEN.test(v) || HEX.test(v) || RGB.test(v) || NAMED.has(v.toLowerCase())) return v;
  return null;
}

// Raster types only: a 1.6 KB SVG in a project file took the web process past 6 GB at every
// start. Base64 or percent-encoded payload only: nothing that could close the url() it is put in.
const IMAGE_URL = /^data:image\/(?:png|jpeg|jpg|pjpeg|gif|webp)(?:;[a-z0-9=.+-]+)*,[A-Za-z0-9+/=%._~-]*$/i;

/**
 * The address to draw an image node's picture from, or null when it is not an inline raster
 * picture (`data:image/` PNG, JPEG, GIF or WebP): a stored address never makes the board load
 * anything, and a vector picture is never drawn.
 * @param {unknown} value
 * @returns {string|null}
 */
export function safeImageUrl(value) {
  return typeof value === 'string' && IMAGE_URL.test(value) ? value : null;
}

/** @returns {boolean} whether `v` is a finite number */
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * The box to draw for a record: its own x, y, w, h when usable; otherwise x, y 0 and the
 * default note size for a missing, non-numeric or negative w or h.
 * @param {{x?: unknown, y?: unknown, w?: unknown, h?: unknown}} record
 * @returns {{x: number, y: number, w: number, h: number}}
 */
export function nodeGeometry(record) {
  return {
    x: finite(record.x) ? record.x : 0,
    y: finite(record.y) ? record.y : 0,
    w: finite(record.w) && record.w >= 0 ? record.w : TEXT_NODE_W,
    h: finite(record.h) && record.h >= 0 ? record.h : TEXT_NODE_H,
  };
}

/**
 * The text a record shows: its text when it is one, a number or boolean written out, and
 * nothing for anything else.
 * @param {unknown} text
 * @returns {string}
 */
export function textOf(text) {
  if (typeof text === 'string') return text;
  if (typeof text === 'number' || typeof text === 'boolean') return String(text);
  return '';
}

const STYLE_KEYS = Object.keys(NODE_STYLE);
const ALIGN = new Set(['left', 'center', 'right']);
const VALIGN = Object.freeze({ top: 'flex-start', center: 'center', bottom: 'flex-end' });
/** Sizes beyond these are taken as typing slips in a hand-written file, not as intentions. */
const MAX_BORDER = 40;
const MAX_RADIUS = 400;
const MAX_FONT = 200;

/** @returns {number|null} v when it is a number in [min, max] */
const inRange = (v, min, max) => (finite(v) && v >= min && v <= max ? v : null);

/**
 * The inline declarations that draw a node's style, as CSS property → value. A value equal to
 * the default is left out (the style sheet draws the defaults, so a board of plain notes writes
 * almost nothing), and so is a value that is unusable: the default look applies to it.
 * Colours go through `safeColor`.
 * @param {unknown} style the record's style, possibly missing or partial
 * @returns {Record<string, string>}
 */
export function styleDeclarations(style) {
  const s = style && typeof style === 'object' ? /** @type {Record<string, unknown>} */ (style) : {};
  /** @type {Record<string, string>} */
  const out = {};
  // Most nodes keep the default look: nothing to write, found without building anything.
  let plain = true;
  for (const key of STYLE_KEYS) {
    if (s[key] !== undefined && s[key] !== NODE_STYLE[key]) {
      plain = false;
      break;
    }
  }
  if (plain) return out;
  const color = (key, prop) => {
    if (s[key] === NODE_STYLE[key]) return;
    const c = safeColor(s[key]);
    if (c !== null) out[prop] = c;
  };
  color('bg', 'background-color');
  color('fg', 'color');
  color('borderColor', 'border-color');
  const bw = inRange(s.borderWidth, 0, MAX_BORDER);
  if (bw !== null && bw !== NODE_STYLE.borderWidth) out['border-width'] = `${bw}px`;
  const r = inRange(s.radius, 0, MAX_RADIUS);
  if (r !== null && r !== NODE_STYLE.radius) out['border-radius'] = `${r}px`;
  const fs = inRange(s.fontSize, 1, MAX_FONT);
  if (fs !== null && fs !== NODE_STYLE.fontSize) out['font-size'] = `${fs}px`;
  if (s.bold === true) out['font-weight'] = '600';
  if (s.italic === true) out['font-style'] = 'italic';
  const lines = [s.underline === true && 'underline', s.strike === true && 'line-through'].filter(Boolean);
  if (lines.length) out['text-decoration-line'] = lines.join(' ');
  if (ALIGN.has(/** @type {string} */ (s.align)) && s.align !== NODE_STYLE.align) out['text-align'] = String(s.align);
  if (typeof s.verticalAlign === 'string' && Object.hasOwn(VALIGN, s.verticalAlign)) {
    if (s.verticalAlign !== NODE_STYLE.verticalAlign) out['justify-content'] = VALIGN[s.verticalAlign];
  }
  return out;
}

// The board as an image file: a standalone SVG document of the print's drawing (fonts embedded,
// every text escaped for XML), and the size of its PNG rendering. Pure.

/** Longest side of an exported PNG, in pixels. */
export const MAX_PNG_SIDE = 16384;
/** The PNG scales offered; the first is the default. */
export const PNG_SCALES = Object.freeze([2, 1, 4]);

const XHTML = 'http://www.w3.org/1999/xhtml';
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
// Characters XML 1.0 does not allow, lone surrogates included: a file holding one does not parse.
const NOT_XML =
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** @param {unknown} v @returns {string} the value as XML character data */
export const xmlText = (v) =>
  String(v)
    .replace(NOT_XML, '')
    .replace(/[&<>"]/g, (c) => ESCAPES[c]);

// HTML elements without content, closed in place.
const EMPTY = new Set(['img']);

/**
 * An image tree as XML: the first element inside a foreignObject carries the XHTML namespace.
 * @param {import('./printsvg.js').Tree} tree
 * @param {boolean} [html] whether the parent is a foreignObject
 * @returns {string}
 */
export function toXml(tree, html = false) {
  let out = `<${tree.tag}`;
  if (html) out += ` xmlns="${XHTML}"`;
  if (tree.attrs) for (const k of Object.keys(tree.attrs)) out += ` ${k}="${xmlText(tree.attrs[k])}"`;
  const inner = tree.tag === 'foreignObject';
  if (EMPTY.has(tree.tag) || (tree.text === undefined && !tree.children?.length)) return `${out}/>`;
  out += '>';
  if (tree.text !== undefined) out += xmlText(tree.text);
  if (tree.children) for (const child of tree.children) out += toXml(child, inner);
  return `${out}</${tree.tag}>`;
}

// A weight asked anywhere in a document: an attribute, an inline style, a rule. The shorthand
// `font` may ask any weight, so it counts as asking all.
const WEIGHT_ASKED = /font-weight\s*[:=]\s*"?\s*([a-z0-9]+)|\bfont\s*:/gi;
const NAMED_WEIGHTS = { normal: 400, bold: 700 };

/**
 * The face a text of `weight` is drawn with among `weights`, as a browser matches a face:
 * from 400 to 500 the heavier up to 500 first, then the lighter, then the heavier still; below
 * 400 the lighter first; above 500 the heavier first.
 * @param {number} weight
 * @param {number[]} weights the faces there are, at least one
 * @returns {number}
 */
export function faceFor(weight, weights) {
  if (weights.includes(weight)) return weight;
  const below = weights.filter((w) => w < weight).sort((a, b) => b - a);
  const above = weights.filter((w) => w > weight).sort((a, b) => a - b);
  if (weight >= 400 && weight <= 500) {
    const near = above.filter((w) => w <= 500);
    return [...near, ...below, ...above][0];
  }
  return (weight < 400 ? [...below, ...above] : [...above, ...below])[0];
}

/**
 * The faces a document draws with: those its weights match (a relative or unknown weight, or
 * the shorthand, takes them all), and the normal one, which text without a weight gets.
 * @template {{weight: number}} F
 * @param {string} text the document's markup and rules
 * @param {F[]} fonts the faces there are
 * @returns {F[]}
 */
export function facesUsed(text, fonts) {
  if (fonts.length === 0) return fonts;
  const weights = fonts.map((f) => f.weight);
  const asked = new Set([400]);
  for (const [, value] of text.matchAll(WEIGHT_ASKED)) {
    if (value === undefined) return fonts;
    const weight = NAMED_WEIGHTS[value.toLowerCase()] ?? Number(value);
    if (!(weight >= 1 && weight <= 1000)) return fonts;
    asked.add(weight);
  }
  const used = new Set([...asked].map((w) => faceFor(w, weights)));
  return fonts.filter((f) => used.has(f.weight));
}

/**
 * The standalone SVG file of an image: its own style sheet (the faces it draws with as data,
 * the node rules) and the drawing, at one pixel per world unit.
 * @param {{svg: import('./printsvg.js').Tree, box: {x: number, y: number, w: number, h: number}}} image
 * @param {{css: string, fonts: {family: string, weight: number, base64: string}[]}} style
 * @returns {string}
 */
export function svgDocument(image, { css, fonts }) {
  const { box } = image;
  const root = { ...image.svg, attrs: { ...image.svg.attrs, width: box.w, height: box.h } };
  // The style sheet goes first inside the root; CDATA keeps the rules as written.
  const body = toXml(root);
  const rules = css.replaceAll(']]>', '');
  const faces = facesUsed(`${body}\n${rules}`, fonts)
    .map(
      (f) =>
        `@font-face{font-family:'${f.family}';font-style:normal;font-weight:${f.weight};` +
        `src:url(data:font/woff2;base64,${f.base64}) format('woff2')}`,
    )
    .join('\n');
  const open = body.indexOf('>') + 1;
  const sheet = `<style><![CDATA[\n${faces}\nsvg{--sans:'DM Sans',system-ui,sans-serif}\n${rules}\n]]></style>`;
  return `<?xml version="1.0" encoding="UTF-8"?>\n${body.slice(0, open)}${sheet}${body.slice(open)}\n`;
}

/**
 * The part of an image inside `box`: the elements that reach into it (those without a box, the
 * page, always), seen through a view box of `box`. A PNG is drawn a band at a time from these, so
 * that no band lays out the notes of the whole board.
 * @param {{svg: import('./printsvg.js').Tree, box: import('./printsvg.js').Box}} image
 * @param {import('./printsvg.js').Box} box
 * @returns {{svg: import('./printsvg.js').Tree, box: import('./printsvg.js').Box}}
 */
export function imagePart(image, box) {
  const meets = (b) => b.x <= box.x + box.w && box.x <= b.x + b.w && b.y <= box.y + box.h && box.y <= b.y + b.h;
  const children = (image.svg.children ?? []).filter((child) => !child.box || meets(child.box));
  const attrs = { ...image.svg.attrs, viewBox: `${box.x} ${box.y} ${box.w} ${box.h}` };
  return { svg: { ...image.svg, attrs, children }, box };
}

/**
 * The pixel size of a PNG of an image: the scale asked, lowered when the longer side would pass
 * MAX_PNG_SIDE.
 * @param {number} width world units
 * @param {number} height world units
 * @param {number} scale pixels per world unit asked
 * @returns {{scale: number, width: number, height: number, lowered: boolean}}
 */
export function pngSize(width, height, scale) {
  const longest = Math.max(width, height);
  const lowered = longest * scale > MAX_PNG_SIDE;
  const s = lowered ? MAX_PNG_SIDE / longest : scale;
  return {
    scale: s,
    width: Math.max(1, Math.min(MAX_PNG_SIDE, Math.round(width * s))),
    height: Math.max(1, Math.min(MAX_PNG_SIDE, Math.round(height * s))),
    lowered,
  };
}

// Written by hand: Italian grouping and decimals must not depend on the web view's locale data.
const thousands = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.');

/**
 * What the toast says of a PNG whose scale was lowered to keep it within MAX_PNG_SIDE.
 * @param {number} asked the scale asked
 * @param {{width: number, height: number}} png its pixels
 * @param {number} width the image's width, world units
 */
export function loweredNotice(asked, png, width) {
  const scale = String(Math.floor((png.width / width) * 100) / 100).replace('.', ',');
  return (
    `Immagine esportata a ${scale}× invece di ${asked}× (${thousands(png.width)} × ${thousands(png.height)} px): ` +
    `il lato più lungo non supera ${thousands(MAX_PNG_SIDE)} px`
  );
}

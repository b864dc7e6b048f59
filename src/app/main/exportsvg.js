// The board's SVG file drawn with SVG's own shapes and text. The print lays each note out as HTML
// inside the image, which only a web browser draws: image viewers, drawing programs and office
// suites show an empty page. Here the notes are laid out once in the page, unseen, exactly as the
// print lays them out, and each is written again as what was measured: its box as a rectangle,
// its picture as an image, each line of its text as a positioned run of text in the same face.

import { SANS, toMarkup } from '../printsvg.js';

/** @typedef {import('../printsvg.js').Tree} Tree */

/** Two tops closer than this (px) are the same line. */
const SAME_LINE = 2;

const px = (v) => Number.parseFloat(v) || 0;
const round = (v) => Math.round(v * 100) / 100;
const isLowSurrogate = (code) => code >= 0xdc00 && code <= 0xdfff;
const MARK = /\p{M}/u;

/**
 * A computed colour as an SVG paint and its opacity: "rgba(r, g, b, a)" is split, since a
 * colour with alpha is not one every reader of SVG takes; a transparent colour paints nothing.
 * @param {string} color
 * @returns {{paint: string, opacity: number}}
 */
function paintOf(color) {
  const m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:\s*[,/]\s*([\d.]+%?))?\s*\)$/.exec(String(color).trim());
  if (!m) return { paint: String(color), opacity: 1 };
  let alpha = m[4] === undefined ? 1 : Number.parseFloat(m[4]);
  if (m[4]?.endsWith('%')) alpha /= 100;
  if (!(alpha > 0)) return { paint: 'none', opacity: 0 };
  return { paint: `rgb(${m[1]},${m[2]},${m[3]})`, opacity: Math.min(1, alpha) };
}

/** Fill or stroke attributes of a colour. @param {'fill'|'stroke'} what @param {string} color */
function paintAttrs(what, color) {
  const { paint, opacity } = paintOf(color);
  /** @type {Record<string, string|number>} */
  const attrs = { [what]: paint };
  if (paint !== 'none' && opacity < 1) attrs[`${what}-opacity`] = round(opacity);
  return attrs;
}

/** The share of a line box above the baseline, by font; measured once per font. */
const ascents = new Map();
function ascentShare(font) {
  let share = ascents.get(font);
  if (share === undefined) {
    const ctx = document.createElement('canvas').getContext('2d');
    share = 0.8;
    if (ctx) {
      ctx.font = font;
      const m = ctx.measureText('Hg');
      const up = m.fontBoundingBoxAscent;
      const down = m.fontBoundingBoxDescent;
      if (up > 0 && down >= 0) share = up / (up + down);
    }
    ascents.set(font, share);
  }
  return share;
}

/**
 * The lines of a laid-out text as they wrapped: each a slice of the text from its first
 * character to the next line's, so that the lines joined give the text back, line ends included
 * (they end a line's slice and draw nothing); with the box of its visible characters.
 * @param {Text} node
 * @returns {{shown: string, rest: string, box: DOMRect}[]} `shown` up to the blanks that end
 *   the line, `rest` those blanks and line ends
 */
function wrappedLines(node) {
  const text = node.data;
  const range = document.createRange();
  // The box of what a range shows. A range that starts where a line starts also gets an empty
  // box at the end of the line before: boxes without width are left out.
  const rectOf = (from, to) => {
    range.setStart(node, from);
    range.setEnd(node, to);
    let box = null;
    for (const r of range.getClientRects()) {
      if (!(r.width > 0)) continue;
      box ??= { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      box.left = Math.min(box.left, r.left);
      box.right = Math.max(box.right, r.right);
    }
    return box && new DOMRect(box.left, box.top, box.right - box.left, box.bottom - box.top);
  };
  /** @type {{start: number, end: number}[]} */
  const spans = [];
  let at = 0;
  while (at < text.length) {
    let stop = text.indexOf('\n', at);
    if (stop < 0) stop = text.length;
    let start = at;
    while (start < stop) {
      const top = rectOf(start, start + 1)?.top;
      // The last character on the same line as the first one.
      let lo = start + 1;
      let hi = stop;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        const r = rectOf(mid - 1, mid);
        if (top === undefined || !r || Math.abs(r.top - top) < SAME_LINE) lo = mid;
        else hi = mid - 1;
      }
      while (lo < stop && (isLowSurrogate(text.charCodeAt(lo)) || MARK.test(text[lo]))) lo++;
      spans.push({ start, end: lo });
      start = lo;
    }
    at = stop + 1;
  }
  const lines = [];
  spans.forEach(({ start, end }, i) => {
    const next = i + 1 < spans.length ? spans[i + 1].start : text.length;
    // The box of what shows: blanks that hang at the end are left out.
    let visible = end;
    while (visible > start && /\s/.test(text[visible - 1])) visible--;
    const box = rectOf(start, Math.max(visible, start + 1));
    if (box) lines.push({ shown: text.slice(start, visible), rest: text.slice(visible, next), box });
  });
  return lines;
}

/** Where a line of each alignment is anchored. */
const ANCHORS = { center: 'middle', right: 'end', end: 'end' };

/**
 * One text of a note as SVG text: a run per line, where the line was laid out, in the same face.
 * @param {HTMLElement} el an element holding the text
 * @param {(r: DOMRect) => {x: number, y: number, w: number, h: number}} world
 * @returns {Tree|null}
 */
function textTree(el, world) {
  const node = el.firstChild;
  if (!node || node.nodeType !== Node.TEXT_NODE) return null;
  const cs = getComputedStyle(el);
  const share = ascentShare(`${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`);
  // Anchored as aligned: a reader that lacks the face and sets the line wider or narrower keeps
  // it centred or flush right.
  const anchor = ANCHORS[cs.textAlign] ?? 'start';
  const children = [];
  for (const { shown, rest, box } of wrappedLines(/** @type {Text} */ (node))) {
    const b = world(box);
    const x = anchor === 'middle' ? b.x + b.w / 2 : anchor === 'end' ? b.x + b.w : b.x;
    const y = round(b.y + b.h * share);
    if (shown) children.push({ tag: 'tspan', attrs: { x: round(x), y }, text: shown });
    // The blanks and line ends that end a line draw nothing; kept, the text reads whole.
    if (rest) children.push({ tag: 'tspan', attrs: { x: round(b.x + b.w), y }, text: rest });
  }
  if (!children.length) return null;
  /** @type {Record<string, string|number>} */
  const attrs = {
    'xml:space': 'preserve',
    'font-family': SANS,
    'font-size': px(cs.fontSize),
    'font-weight': cs.fontWeight,
    ...paintAttrs('fill', cs.color),
  };
  if (anchor !== 'start') attrs['text-anchor'] = anchor;
  if (cs.fontStyle === 'italic') attrs['font-style'] = 'italic';
  // Lines through text are drawn by the note's box, whose children do not inherit them.
  const lines = getComputedStyle(/** @type {HTMLElement} */ (el.parentElement ?? el)).textDecorationLine;
  if (lines && lines !== 'none') attrs['text-decoration'] = lines;
  return { tag: 'text', attrs, children };
}

/**
 * A laid-out note as SVG elements: its box, its picture, its texts.
 * @param {HTMLElement} el the note's box
 * @param {(r: DOMRect) => {x: number, y: number, w: number, h: number}} world
 * @returns {Tree[]}
 */
function noteTrees(el, world) {
  const cs = getComputedStyle(el);
  const b = world(el.getBoundingClientRect());
  const border = px(cs.borderTopWidth);
  const radius = Math.max(0, px(cs.borderTopLeftRadius) - border / 2);
  // A stroke is centred on its path: the path runs through the middle of the border.
  const rect = {
    tag: 'rect',
    attrs: {
      x: round(b.x + border / 2),
      y: round(b.y + border / 2),
      width: round(Math.max(0, b.w - border)),
      height: round(Math.max(0, b.h - border)),
      rx: round(radius),
      ...paintAttrs('fill', cs.backgroundColor),
    },
  };
  if (border > 0) Object.assign(rect.attrs, paintAttrs('stroke', cs.borderTopColor), { 'stroke-width': border });
  const out = [rect];
  for (const child of /** @type {HTMLElement[]} */ ([...el.children])) {
    const c = world(child.getBoundingClientRect());
    if (child.localName === 'img') {
      const src = child.getAttribute('src') ?? '';
      const at = { x: round(c.x), y: round(c.y), width: round(c.w), height: round(c.h) };
      out.push({ tag: 'image', attrs: { ...at, href: src, 'xlink:href': src, preserveAspectRatio: 'none' } });
    } else if (child.classList.contains('print-pic')) {
      const fill = paintAttrs('fill', getComputedStyle(child).backgroundColor);
      out.push({
        tag: 'rect',
        attrs: { x: round(c.x), y: round(c.y), width: round(c.w), height: round(c.h), rx: 4, ...fill },
      });
    } else {
      const text = textTree(child, world);
      if (text) out.push(text);
    }
  }
  return out;
}

/**
 * The image with every note drawn in SVG's own terms, laid out by the page as the print lays it
 * out. The image's other elements, and its `box`es, stay as they are.
 * @param {{svg: Tree, box: {x: number, y: number, w: number, h: number}}} image
 * @returns {Promise<{svg: Tree, box: {x: number, y: number, w: number, h: number}}>}
 */
export async function plainSvgImage(image) {
  const children = image.svg.children ?? [];
  const notes = children.filter((c) => c.tag === 'foreignObject');
  if (!notes.length) return image;
  const { box } = image;
  const probe = document.createElement('div');
  probe.setAttribute('aria-hidden', 'true');
  probe.style.cssText =
    'position:fixed;left:0;top:0;width:0;height:0;overflow:hidden;visibility:hidden;pointer-events:none;contain:strict';
  const viewBox = `${box.x} ${box.y} ${box.w} ${box.h}`;
  probe.innerHTML = toMarkup({ tag: 'svg', attrs: { viewBox, width: box.w, height: box.h }, children: notes });
  document.body.append(probe);
  try {
    await document.fonts?.ready;
    const frame = /** @type {SVGSVGElement} */ (probe.firstElementChild).getBoundingClientRect();
    const world = (r) => ({ x: r.left - frame.left + box.x, y: r.top - frame.top + box.y, w: r.width, h: r.height });
    const drawn = new Map();
    const objects = probe.querySelectorAll('foreignObject');
    notes.forEach((tree, i) => {
      const el = /** @type {HTMLElement|null} */ (objects[i]?.firstElementChild ?? null);
      drawn.set(tree, { tag: 'g', children: el ? noteTrees(el, world) : [], box: tree.box });
    });
    const attrs = { ...image.svg.attrs };
    if (notes.some((n) => n.children?.[0]?.children?.some((c) => c.tag === 'img'))) {
      attrs['xmlns:xlink'] = 'http://www.w3.org/1999/xlink';
    }
    return { ...image, svg: { ...image.svg, attrs, children: children.map((c) => drawn.get(c) ?? c) } };
  } finally {
    probe.remove();
  }
}

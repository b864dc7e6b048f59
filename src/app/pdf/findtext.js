// Finding words in a PDF's pages: a page's text as it reads (its runs joined, line ends as
// spaces, a word split by a hyphen at a line end joined again), the comparable form that the
// board's search also uses (case and accents ignored), the hits of a query with their boxes in
// PDF space, and the snippet a result list shows. Pure: text-content items and numbers in.
//
// A page keeps only its text, where each run starts, and each run's box: a query is matched
// against that text as it stands.

import { mergeLines, multiplyTransforms } from './space.js';

/** Longest query: a pasted paragraph is cut here. */
export const MAX_QUERY = 500;
/** Length of a result's snippet, about. */
export const SNIPPET = 80;

const DIACRITICS = /[\u0300-\u036f]/g;
const SPACE = /\s/;
const LETTER = /\p{L}/u;
/** Lower case writes a final sigma at a word's end: it compares as any other sigma. */
const FINAL_SIGMA = /ς/g;

/**
 * One character's comparable form: lower case, without accents. It may be empty (a lone accent)
 * or longer than the character.
 * @param {string} ch one code point
 */
export const foldChar = (ch) => ch.toLowerCase().normalize('NFD').replace(DIACRITICS, '').replace(FINAL_SIGMA, 'σ');

/**
 * @typedef {{str: string, hasEOL?: boolean, transform?: number[], width?: number, height?: number}} Item
 *   a text-content item of the engine
 * @typedef {{text: string, starts: Int32Array, boxes: Float32Array, faces?: {names: string[], of: Uint8Array},
 *   turns?: Uint8Array}} PageText a page's text, the offset each run starts at, each run's box (x, y,
 *   w, h in PDF space at scale 1), when known the stand-in face each run is set in (`of` indexes
 *   `names`), and on a page with runs that do not read left to right the way each run reads
 *   (quarter turns clockwise)
 * @typedef {(text: string, face: string) => number} Measure the width of a text set in a face
 */

/**
 * A run's box in PDF space: from its baseline up by its font's height, along its width; written
 * into `boxes` at `at`. Returns the way the run reads in quarter turns clockwise from left to
 * right: 1 down the page, 2 right to left, 3 up.
 */
function runBox(item, viewport, boxes, at) {
  const m = Array.isArray(item.transform) && item.transform.length === 6 ? item.transform : null;
  if (!m || !m.every(Number.isFinite)) return 0;
  const tx = multiplyTransforms(viewport, m);
  const size = Math.hypot(tx[2], tx[3]);
  const angle = Math.atan2(tx[1], tx[0]);
  const width = (Number.isFinite(item.width) ? item.width : 0) * Math.hypot(viewport[0], viewport[1]);
  // The run's four corners: the baseline runs along the angle, the height a quarter turn up.
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const up = { x: sin * size, y: -cos * size };
  const along = { x: cos * width, y: sin * width };
  const xs = [tx[4], tx[4] + along.x, tx[4] + up.x, tx[4] + along.x + up.x];
  const ys = [tx[5], tx[5] + along.y, tx[5] + up.y, tx[5] + along.y + up.y];
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  boxes.set([x, y, Math.max(...xs) - x, Math.max(...ys) - y], at);
  return (Math.round(angle / (Math.PI / 2)) + 4) % 4;
}

/**
 * A page's text from its text-content items, in the engine's reading order: runs joined as they
 * stand, a line end written as "\n".
 * @param {Item[]} items
 * @param {number[]} viewport the page's viewport transform at scale 1 (into PDF space)
 * @param {Record<string, {fontFamily?: string}>} [styles] the text content's styles: each run's
 *   stand-in face, the one its text layer is set in, is kept
 * @returns {PageText}
 */
export function pageText(items, viewport, styles) {
  const runs = items.filter((it) => it && typeof it.str === 'string');
  const starts = new Int32Array(runs.length);
  const boxes = new Float32Array(runs.length * 4);
  const names = [];
  const of = styles ? new Uint8Array(runs.length) : null;
  /** @type {Uint8Array|null} made at the first run that does not read left to right */
  let turns = null;
  const parts = [];
  let at = 0;
  runs.forEach((it, i) => {
    starts[i] = at;
    const turn = runBox(it, viewport, boxes, i * 4);
    if (turn) (turns ??= new Uint8Array(runs.length))[i] = turn;
    const face = of && styles?.[/** @type {any} */ (it).fontName]?.fontFamily;
    if (of && typeof face === 'string' && (names.includes(face) || names.length < 255)) {
      if (!names.includes(face)) names.push(face);
      of[i] = names.indexOf(face) + 1;
    }
    const part = it.hasEOL ? `${it.str}\n` : it.str;
    parts.push(part);
    at += part.length;
  });
  /** @type {PageText} */
  const page = { text: parts.join(''), starts, boxes };
  if (of && names.length) page.faces = { names, of };
  if (turns) page.turns = turns;
  return page;
}

/**
 * Code points whose comparable forms are gathered: Latin, Greek and Cyrillic with their
 * extensions, letter-like symbols and fullwidth forms. Any other character matches itself.
 */
const FOLDED_BLOCKS = [
  [0x20, 0x52f],
  [0x1e00, 0x1fff],
  [0x2100, 0x214f],
  [0x2c60, 0x2c7f],
  [0xa720, 0xa7ff],
  [0xff01, 0xff5e],
];
/** The code points of each comparable form; built at the first query. @type {Map<string, number[]>|null} */
let variants = null;

function variantsOf(form) {
  if (!variants) {
    variants = new Map();
    for (const [from, to] of FOLDED_BLOCKS) {
      for (let cp = from; cp <= to; cp++) {
        const f = foldChar(String.fromCodePoint(cp));
        if (!f) continue;
        const list = variants.get(f);
        if (list) list.push(cp);
        else variants.set(f, [cp]);
      }
    }
  }
  return variants.get(form) ?? [];
}

/**
 * @typedef {{pattern: RegExp, plain: RegExp}} Query a query ready to be looked for in pages:
 *   `plain` for the pages without accents written apart, soft hyphens or hyphenated line ends,
 *   several times faster than `pattern`, which steps over them
 */

/** What only the full pattern steps over. */
const SPECIAL = /[\u0300-\u036f\u00ad]|-\n/;
/** Whether a page's text holds any of it, looked at once per page. @type {WeakMap<object, boolean>} */
const special = new WeakMap();

/** The last query made: typing asks for the same one page after page. */
let lastQuery = { text: '', query: /** @type {Query|null} */ (null) };

/**
 * A query ready to be found in pages' text, or null when it holds nothing to find: cut to 500
 * characters, blanks at both ends off, case and accents ignored, any run of blanks matching any
 * run of blanks or line ends, a hyphen at a line end inside a word and soft hyphens skipped.
 *
 * It is one regular expression over each page's own text: every character of the query stands
 * for the characters of the same comparable form. A page's text is therefore never folded, nor
 * a folded copy kept: folding 500 pages for each query took most of a second.
 * @param {unknown} text the field's text, as typed
 * @returns {Query|null}
 */
export function compileQuery(text) {
  if (typeof text !== 'string') return null;
  if (text === lastQuery.text) return lastQuery.query;
  const cut = [...text].slice(0, MAX_QUERY).join('').trim();
  const full = [];
  const plain = [];
  let blank = false;
  let afterLetter = false;
  for (const ch of cut) {
    if (SPACE.test(ch)) {
      blank = true;
      continue;
    }
    const form = foldChar(ch);
    // A lone accent compares as nothing.
    if (!form) continue;
    if (full.length) {
      full.push(blank ? '\\s+' : afterLetter ? '(?:-\\n|\\u00ad)*' : '\\u00ad*');
      if (blank) plain.push('\\s+');
    }
    blank = false;
    afterLetter = LETTER.test(ch);
    const codes = new Set(variantsOf(form));
    codes.add(/** @type {number} */ (ch.codePointAt(0)));
    const set = `[${[...codes].map((cp) => `\\u{${cp.toString(16)}}`).join('')}]`;
    full.push(`${set}[\\u0300-\\u036f]*`);
    plain.push(set);
  }
  const query = full.length
    ? { pattern: new RegExp(full.join(''), 'gu'), plain: new RegExp(plain.join(''), 'gu') }
    : null;
  lastQuery = { text, query };
  return query;
}

/**
 * The hits of a query in a page, as text offsets [start, end), in reading order; hits do not
 * overlap. Regular-expression characters mean themselves.
 * @param {PageText} page
 * @param {Query|null} query from compileQuery
 * @returns {{start: number, end: number}[]}
 */
export function findInPage(page, query) {
  if (!query) return [];
  const hits = [];
  let has = special.get(page);
  if (has === undefined) special.set(page, (has = SPECIAL.test(page.text)));
  const pattern = has ? query.pattern : query.plain;
  for (const m of page.text.matchAll(pattern)) hits.push({ start: m.index, end: m.index + m[0].length });
  return hits;
}

/** The index of the run holding a text offset: the last run starting at or before it. */
function runAt(starts, offset) {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * The boxes of a hit in PDF space, one per line: the part of each run it covers. A run's width
 * is shared as its text is set in its stand-in face when both are known, else evenly among its
 * characters.
 * @param {PageText} page
 * @param {{start: number, end: number}} hit
 * @param {Measure} [measure]
 * @returns {{x: number, y: number, w: number, h: number}[]}
 */
export function hitRects(page, { start, end }, measure) {
  const { starts, boxes, text, faces, turns } = page;
  if (starts.length === 0 || end <= start) return [];
  const rects = [];
  for (let r = runAt(starts, start); r < starts.length && starts[r] < end; r++) {
    const runStart = starts[r];
    const runEnd = r + 1 < starts.length ? starts[r + 1] : text.length;
    // A line end counts for nothing: its run's box ends at the last letter.
    const len = text[runEnd - 1] === '\n' ? runEnd - runStart - 1 : runEnd - runStart;
    if (len <= 0) continue;
    const from = Math.max(start, runStart) - runStart;
    const to = Math.min(end, runStart + len) - runStart;
    if (to <= from) continue;
    const [x, y, w, h] = boxes.subarray(r * 4, r * 4 + 4);
    if (!(w > 0 && h > 0)) continue;
    const turn = turns ? turns[r] : 0;
    // The run's length lies across the page, or down it for a run that reads down or up.
    const length = turn % 2 ? h : w;
    if (length < (turn % 2 ? w : h) && len > 1) {
      rects.push({ x, y, w, h });
      continue;
    }
    // Where the hit lies along the run: evenly shared, or as the run's face sets its text.
    let from0 = (length * from) / len;
    let size = (length * (to - from)) / len;
    const face = faces && measure ? faces.names[faces.of[r] - 1] : undefined;
    if (face !== undefined) {
      const run = text.slice(runStart, runStart + len);
      const full = /** @type {Measure} */ (measure)(run, face);
      const at = (n) =>
        n === 0 ? 0 : n === len ? length : (length * /** @type {Measure} */ (measure)(run.slice(0, n), face)) / full;
      if (full > 0) {
        from0 = at(from);
        size = at(to) - from0;
      }
    }
    if (turn === 1) rects.push({ x, y: y + from0, w, h: size });
    else if (turn === 2) rects.push({ x: x + w - from0 - size, y, w: size, h });
    else if (turn === 3) rects.push({ x, y: y + h - from0 - size, w, h: size });
    else rects.push({ x: x + from0, y, w: size, h });
  }
  return mergeLines(rects);
}

/** Whether offset i falls inside a character (a surrogate pair's second half, or an accent mark). */
const midCharacter = (text, i) =>
  i > 0 && i < text.length && (/[\udc00-\udfff]/.test(text[i]) || /\p{M}/u.test(text[i]));

/**
 * A snippet of about 80 characters around a hit, the hit whole in it: line ends read as spaces,
 * cut at spaces where one is near and never inside a character, with "…" where text goes on.
 * @param {string} text the page's text
 * @param {{start: number, end: number}} hit
 * @param {number} [size]
 * @returns {{before: string, hit: string, after: string}}
 */
export function snippet(text, { start, end }, size = SNIPPET) {
  const room = Math.max(0, size - (end - start));
  let from = Math.max(0, start - Math.ceil(room / 2));
  let to = Math.min(text.length, end + (room - (start - from)));
  from = Math.max(0, Math.min(from, to - size, start));
  // Whole words at both ends where a space is near enough.
  if (from > 0 && !/\s/.test(text[from - 1])) {
    const space = text.slice(from, start).search(/\s/);
    if (space >= 0 && space < 12) from += space + 1;
  }
  if (to < text.length && !/\s/.test(text[to])) {
    const tail = text.slice(end, to);
    const space = Math.max(tail.lastIndexOf(' '), tail.lastIndexOf('\n'));
    if (space >= 0 && tail.length - space < 12) to = end + space;
  }
  while (midCharacter(text, from) && from > 0) from--;
  while (midCharacter(text, to) && to < text.length) to++;
  const flat = (s) => s.replace(/\s+/g, ' ');
  return {
    before: (from > 0 ? '…' : '') + flat(text.slice(from, start)).trimStart(),
    hit: flat(text.slice(start, end)),
    after: flat(text.slice(end, to)).trimEnd() + (to < text.length ? '…' : ''),
  };
}

/**
 * The text of a hit as a passage: its characters, line ends as spaces and a hyphenated line end
 * joined, blanks folded.
 * @param {string} text
 * @param {{start: number, end: number}} hit
 */
export function hitText(text, { start, end }) {
  return text
    .slice(start, end)
    .replace(/(\p{L})-\n/gu, '$1')
    .replace(/\s+/g, ' ')
    .trim();
}

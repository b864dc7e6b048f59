// Scanned pages and their recognised text, as plain data: which page is a picture, the size a
// page is drawn at for recognition, the host's answer turned into words in PDF space, the file
// kept beside the PDF (checked before it is believed), and the same words as the engine's text
// content and as a page text for the find. Pure: numbers and records in, records out.

import { multiplyTransforms } from './space.js';

/** A page with fewer visible characters than this is a picture of text, not text. */
export const SCANNED_MAX_CHARS = 8;
/** Recognition draws pages at this resolution… */
export const OCR_DPI = 300;
/** …but never larger than this on the longer side (the host takes at most 4,096). */
export const OCR_MAX_SIDE = 4000;
/** What the kept file says it is, and its version: anything else is recognised again. */
export const OCR_FORMAT = 'tramelot-ocr';
export const OCR_VERSION = 1;
/** The largest kept file read (the host refuses more, too). */
export const OCR_MAX_BYTES = 32 * 1024 * 1024;
/** A page with more words or lines than this is not a page of text: the file is not believed. */
export const MAX_WORDS = 20000;
export const MAX_LINES = 5000;
/** Longest word kept. */
export const MAX_WORD = 200;
/** The largest page side accepted in a kept file, in PDF units (the format's own limit). */
const MAX_PAGE_SIDE = 14400;
/** Rounding of the stored boxes: a hundredth of a PDF unit is far below a pixel. */
const round2 = (n) => Math.round(n * 100) / 100;
/** Slack allowed around the page for a box read back from a file. */
const EDGE = 0.5;

/**
 * @typedef {[string, number, number, number, number, number]} Word text, x, y, w, h (PDF space),
 *   index of its line
 * @typedef {[number, number, number, number]} LineBox x, y, w, h (PDF space)
 * @typedef {{w: number, h: number, lines: LineBox[], words: Word[]}} PageWords a recognised page
 */

/**
 * Whether a page's text makes it a scanned page: (almost) no visible characters.
 * @param {string} text the page's text as the engine gives it
 */
export function isScannedText(text) {
  let count = 0;
  for (const ch of String(text)) {
    if (/\s/.test(ch)) continue;
    if (++count >= SCANNED_MAX_CHARS) return false;
  }
  return true;
}

/**
 * The zoom a page is drawn at for recognition, and the image's size.
 * @param {number} w @param {number} h the page's size in PDF space
 * @returns {{scale: number, width: number, height: number, dpi: number}}
 */
export function ocrSize(w, h) {
  const scale = Math.min(OCR_DPI / 72, OCR_MAX_SIDE / Math.max(w, h, 1));
  const width = Math.max(1, Math.min(OCR_MAX_SIDE, Math.floor(w * scale)));
  const height = Math.max(1, Math.min(OCR_MAX_SIDE, Math.floor(h * scale)));
  return { scale, width, height, dpi: Math.max(30, Math.round(72 * scale)) };
}

const isBox = (b) => Array.isArray(b) && b.length >= 4 && b.slice(0, 4).every(Number.isFinite);

/**
 * The host's answer for one page image turned into words in PDF space: boxes scaled from the
 * image's pixels to the page and kept inside it, words without a visible character dropped,
 * lines that keep no word dropped.
 * @param {{width: number, height: number, lines: any[], words: any[]}} answer
 * @param {number} w @param {number} h the page's size in PDF space
 * @returns {PageWords}
 */
export function answerToWords(answer, w, h) {
  const sx = w / answer.width;
  const sy = h / answer.height;
  const box = ([x, y, bw, bh]) => {
    const x0 = Math.min(Math.max(x * sx, 0), w);
    const y0 = Math.min(Math.max(y * sy, 0), h);
    const x1 = Math.min(Math.max((x + bw) * sx, x0), w);
    const y1 = Math.min(Math.max((y + bh) * sy, y0), h);
    return [round2(x0), round2(y0), round2(x1 - x0), round2(y1 - y0)];
  };
  const srcLines = Array.isArray(answer.lines) ? answer.lines : [];
  /** @type {Map<number, number>} line of the answer → line kept */
  const kept = new Map();
  /** @type {LineBox[]} */
  const lines = [];
  /** @type {Word[]} */
  const words = [];
  for (const word of Array.isArray(answer.words) ? answer.words : []) {
    if (!Array.isArray(word) || typeof word[0] !== 'string') continue;
    const text = word[0].trim().slice(0, MAX_WORD);
    if (!/\S/.test(text) || !isBox(word.slice(1, 5))) continue;
    const line = word[6];
    if (!Number.isInteger(line) || !isBox(srcLines[line])) continue;
    if (!kept.has(line)) {
      kept.set(line, lines.length);
      lines.push(/** @type {LineBox} */ (box(srcLines[line])));
    }
    const [x, y, bw, bh] = box(word.slice(1, 5));
    words.push([text, x, y, bw, bh, /** @type {number} */ (kept.get(line))]);
  }
  return { w: round2(w), h: round2(h), lines, words };
}

/**
 * The kept file's text.
 * @param {{langs: string, size: number, hash: string, pages: Map<number, PageWords>}} data
 * @returns {string}
 */
export function ocrFileText({ langs, size, hash, pages }) {
  const byPage = {};
  for (const num of [...pages.keys()].sort((a, b) => a - b)) byPage[num] = pages.get(num);
  return JSON.stringify({ format: OCR_FORMAT, version: OCR_VERSION, langs, size, hash, pages: byPage });
}

const inRange = (n, lo, hi) => typeof n === 'number' && Number.isFinite(n) && n >= lo && n <= hi;

/** @returns {PageWords|null} the page as kept, or null when anything in it is wrong */
function checkPage(page) {
  if (!page || typeof page !== 'object' || Array.isArray(page)) return null;
  const { w, h, lines, words } = page;
  if (!inRange(w, 1, MAX_PAGE_SIDE) || !inRange(h, 1, MAX_PAGE_SIDE)) return null;
  if (!Array.isArray(lines) || !Array.isArray(words)) return null;
  if (lines.length > MAX_LINES || words.length > MAX_WORDS) return null;
  const boxOk = (x, y, bw, bh) =>
    inRange(x, -EDGE, w + EDGE) &&
    inRange(y, -EDGE, h + EDGE) &&
    inRange(bw, 0, w + EDGE) &&
    inRange(bh, 0, h + EDGE) &&
    x + bw <= w + EDGE &&
    y + bh <= h + EDGE;
  for (const line of lines) {
    if (!Array.isArray(line) || line.length !== 4 || !boxOk(...line)) return null;
  }
  for (const word of words) {
    if (!Array.isArray(word) || word.length !== 6) return null;
    const [text, x, y, bw, bh, line] = word;
    if (typeof text !== 'string' || !/\S/.test(text) || text.length > MAX_WORD) return null;
    if (!boxOk(x, y, bw, bh) || !Number.isInteger(line) || line < 0 || line >= lines.length) return null;
  }
  return { w, h, lines, words };
}

/**
 * The pages of a kept file, when it is one of ours, of this version, for these languages and for
 * exactly this PDF (size and hash), with every page and word well formed; null otherwise: a file
 * that is damaged, hostile, stale or too large is not believed, and the pages are recognised
 * again.
 * @param {unknown} text the file's content
 * @param {{langs: string, size: number, hash: string, pageCount: number}} expect
 * @returns {Map<number, PageWords>|null}
 */
export function parseOcrFile(text, { langs, size, hash, pageCount }) {
  if (typeof text !== 'string' || text.length > OCR_MAX_BYTES) return null;
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
  if (data.format !== OCR_FORMAT || data.version !== OCR_VERSION) return null;
  if (data.langs !== langs || data.size !== size || data.hash !== hash) return null;
  const pages = data.pages;
  if (!pages || typeof pages !== 'object' || Array.isArray(pages)) return null;
  /** @type {Map<number, PageWords>} */
  const out = new Map();
  for (const key of Object.keys(pages)) {
    const num = Number(key);
    if (!/^[1-9]\d*$/.test(key) || num > pageCount) return null;
    const page = checkPage(pages[key]);
    if (!page) return null;
    out.set(num, page);
  }
  return out;
}

/** Whether a kept page was recognised on a page of this size. @param {PageWords} page */
export function fitsPage(page, w, h) {
  return Math.abs(page.w - w) <= EDGE && Math.abs(page.h - h) <= EDGE;
}

/**
 * The runs of a recognised page in reading order: one per word, a word that has another after
 * it on its line carrying the space up to that word (so the line reads with its spaces and a
 * selection across the gap has no hole), the last word of a line ending it.
 * @param {PageWords} page
 * @returns {{str: string, x: number, w: number, line: number, eol: boolean}[]}
 */
export function wordRuns(page) {
  const runs = [];
  const { words } = page;
  words.forEach(([text, x, , w, , line], i) => {
    const next = words[i + 1];
    const eol = !next || next[5] !== line || next[1] <= x;
    const width = eol ? w : Math.max(w, next[1] - x);
    runs.push({ str: eol ? text : `${text} `, x, w: width, line, eol });
  });
  return runs;
}

/** The inverse of an affine matrix [a, b, c, d, e, f]. */
function invert([a, b, c, d, e, f]) {
  const det = a * d - b * c;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

/** The font name of recognised runs in the text content. */
export const OCR_FONT = 'tramelot-ocr';

/**
 * A recognised page as the engine's text content, so the engine's own text layer lays it out:
 * each run at its word's place, as tall as its line, stretched to its width. A run's font size is
 * its line's height and its baseline sits `ascent` of that height below the line's top, which is
 * where the layer puts the top of a run of that font.
 * @param {PageWords} page
 * @param {number[]} viewport the page's viewport transform at scale 1 (user space → PDF space)
 * @param {number} ascent the share of a font's height above its baseline, as the layer measures it
 * @returns {{items: object[], styles: object, lang: null}}
 */
export function wordsContent(page, viewport, ascent) {
  const toUser = invert(viewport);
  const items = wordRuns(page).map((run) => {
    const [, ly, , lh] = page.lines[run.line];
    const size = lh > 0 ? lh : 1;
    const glyphs = multiplyTransforms(toUser, [size, 0, 0, -size, run.x, ly + ascent * size]);
    return {
      str: run.str,
      dir: 'ltr',
      transform: glyphs,
      width: run.w,
      height: size,
      fontName: OCR_FONT,
      hasEOL: run.eol,
    };
  });
  return {
    items,
    styles: { [OCR_FONT]: { fontFamily: 'sans-serif', ascent, descent: ascent - 1, vertical: false } },
    lang: null,
  };
}

/**
 * A recognised page as the find reads a page: its runs joined, a line end as "\n", each run's box
 * the word's (with the space after it) at its line's height.
 * @param {PageWords} page
 * @returns {{text: string, starts: Int32Array, boxes: Float32Array}}
 */
export function wordsPageText(page) {
  const runs = wordRuns(page);
  const starts = new Int32Array(runs.length);
  const boxes = new Float32Array(runs.length * 4);
  const parts = [];
  let at = 0;
  runs.forEach((run, i) => {
    const [, ly, , lh] = page.lines[run.line];
    starts[i] = at;
    boxes.set([run.x, ly, run.w, lh], i * 4);
    const part = run.eol ? `${run.str}\n` : run.str;
    parts.push(part);
    at += part.length;
  });
  return { text: parts.join(''), starts, boxes };
}

// Find in PDFs: each document's page texts, read from the engine once per session and kept
// until the document goes; the background reading of a whole document, page after page; the hits
// of the open document marked on the pages it is asked to mark.

import { pageText, findInPage, hitRects } from './findtext.js';
import { percentBox } from './space.js';
import { pageElement, pageSize } from './viewer.js';

/** @typedef {import('./findtext.js').PageText} PageText */
/** @typedef {{page: number, start: number, end: number, rects: {x: number, y: number, w: number, h: number}[]}} Hit */

/** Page texts by document id; a hole is a page not read yet. @type {Map<string, PageText[]>} */
const texts = new Map();

/**
 * The page texts kept for a document.
 * @param {string} docId
 * @returns {PageText[]}
 */
export function keptTexts(docId) {
  let list = texts.get(docId);
  if (!list) {
    list = [];
    texts.set(docId, list);
  }
  return list;
}

/**
 * Where a scanned page's recognised text comes from; null for a page read from the engine.
 * @type {(docId: string, num: number) => Promise<PageText|null>|PageText|null}
 */
let recognisedText = () => null;

/** @param {typeof recognisedText} source */
export function setRecognisedText(source) {
  recognisedText = source;
}

/** Forgets a document's text (removed from the project). @param {string} docId */
export function dropText(docId) {
  texts.delete(docId);
}

/** Forgets every kept text (another project is open: ids may come back with other bytes). */
export function dropAllText() {
  texts.clear();
}

/**
 * Reads one page's text from an engine document.
 * @param {any} doc @param {number} num
 * @returns {Promise<PageText>}
 */
export async function readPage(doc, num) {
  const proxy = await doc.getPage(num);
  const content = await proxy.getTextContent();
  return pageText(content.items, proxy.getViewport({ scale: 1 }).transform, content.styles);
}

/**
 * A page's text: the recognised one of a scanned page, else the engine's. The one place where
 * the find reads a page.
 * @param {any} doc @param {string} docId @param {number} num
 * @returns {Promise<PageText>}
 */
async function textOf(doc, docId, num) {
  return (await recognisedText(docId, num)) ?? (await readPage(doc, num));
}

/**
 * Reads every page's text of a document not yet kept, in page order, and calls back after each
 * page. The next page is asked for before the one in hand is worked on, so the engine's thread
 * reads while this one looks for hits; with at most two pages asked, a page in view that is to
 * be drawn waits for no more than that. A page that cannot be read counts as empty.
 * @param {any} doc the engine document
 * @param {string} docId
 * @param {{onPage?: (num: number, text: PageText) => void, isCancelled?: () => boolean}} [opts]
 * @returns {Promise<PageText[]|null>} every page's text; null when cancelled
 */
export async function readAll(doc, docId, { onPage = () => {}, isCancelled = () => false } = {}) {
  const list = keptTexts(docId);
  const ask = (num) =>
    textOf(doc, docId, num).then(
      (text) => ({ text }),
      (err) => ({ err }),
    );
  /** @type {{num: number, reply: Promise<{text?: PageText, err?: unknown}>}|null} */
  let ahead = null;
  for (let num = 1; num <= doc.numPages; num++) {
    if (isCancelled()) return null;
    if (!list[num - 1]) {
      const reply = ahead?.num === num ? ahead.reply : ask(num);
      ahead = num < doc.numPages && !list[num] ? { num: num + 1, reply: ask(num + 1) } : null;
      const { text, err } = await reply;
      if (isCancelled()) return null;
      if (err) console.error(`Pagina ${num}: testo non letto`, err);
      // The document may have been removed meanwhile: its text is not kept again.
      if (texts.get(docId) !== list) return null;
      list[num - 1] = text ?? pageText([], [1, 0, 0, 1, 0, 0]);
    }
    onPage(num, list[num - 1]);
  }
  return list;
}

/**
 * The hits of a query in one page's text, with their boxes.
 * @param {PageText} text @param {number} num @param {import('./findtext.js').Query|null} query
 * @returns {Hit[]}
 */
export function pageHits(text, num, query) {
  return findInPage(text, query).map((h) => {
    let rects = null;
    // Worked out when first asked for: most hits are only counted.
    return {
      page: num,
      ...h,
      get rects() {
        return (rects ??= hitRects(text, h, measureText));
      },
    };
  });
}

/** The canvas that measures text in the faces the text layer is set in; null without one. */
let measurer;
/** @type {import('./findtext.js').Measure} */
function measureText(text, face) {
  if (measurer === undefined) {
    const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(1, 1) : null;
    measurer = canvas ? { ctx: canvas.getContext('2d'), font: '' } : null;
  }
  if (!measurer?.ctx) return 0;
  const font = `100px ${face}`;
  if (measurer.font !== font) measurer.ctx.font = measurer.font = font;
  return measurer.ctx.measureText(text).width;
}

// The hits drawn on the open document's pages, by page number, with what each layer shows.
/** @type {Map<number, {layer: HTMLElement, hits: Hit[], current: Hit|null}>} */
const layers = new Map();

/**
 * Marks hits on the open document's pages given: one layer per page, above the bitmap and below
 * the text layer; the current hit stronger. Other pages lose their layer; a layer that already
 * shows the same hits is left as it is.
 * @param {Map<number, Hit[]>} byPage
 * @param {Hit|null} current
 */
export function showHits(byPage, current) {
  for (const [num, drawn] of layers) {
    if (!byPage.has(num) || drawn.layer.parentNode !== pageElement(num)) {
      drawn.layer.remove();
      layers.delete(num);
    }
  }
  for (const [num, hits] of byPage) drawPageHits(num, hits, current);
}

/** (Re)draws one page's hit layer. @param {number} num @param {Hit[]} hits @param {Hit|null} current */
function drawPageHits(num, hits, current) {
  const el = pageElement(num);
  const size = pageSize(num);
  if (!el || !size) return;
  const mine = current && hits.includes(current) ? current : null;
  let drawn = layers.get(num);
  if (drawn && drawn.layer.parentNode === el && drawn.hits === hits && drawn.current === mine) return;
  if (!drawn || drawn.layer.parentNode !== el) {
    drawn?.layer.remove();
    const layer = document.createElement('div');
    layer.className = 'pdf-find';
    el.append(layer);
    drawn = { layer, hits, current: mine };
    layers.set(num, drawn);
  }
  drawn.hits = hits;
  drawn.current = mine;
  const boxes = [];
  for (const hit of hits) {
    for (const r of hit.rects) {
      const box = document.createElement('div');
      box.className = hit === mine ? 'pdf-find-box current' : 'pdf-find-box';
      Object.assign(box.style, percentBox(r, size));
      boxes.push(box);
    }
  }
  drawn.layer.replaceChildren(...boxes);
}

/** Removes every hit layer. */
export function clearHits() {
  for (const { layer } of layers.values()) layer.remove();
  layers.clear();
}

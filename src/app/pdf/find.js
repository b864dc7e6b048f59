// Find in PDFs: each document's page texts, read from the engine once per session and kept
// until the document goes; the background reading of a whole document, one page at a time and
// never while a page in view is being drawn; the hits of the open document marked on its pages.

import { pageText, findInPage, hitRects } from './findtext.js';
import { percentBox } from './space.js';
import { isBusy, pageElement, pageSize } from './viewer.js';

/** @typedef {import('./findtext.js').PageText} PageText */
/** @typedef {{page: number, start: number, end: number, rects: {x: number, y: number, w: number, h: number}[]}} Hit */

/** How long the reading waits for the pages in view to be drawn before it looks again. */
const YIELD_MS = 16;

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
  return pageText(content.items, proxy.getViewport({ scale: 1 }).transform);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Reads every page's text of a document not yet kept, in page order, and calls back after each
 * page. When `polite`, a page waits while the viewer draws: the engine has one thread, and the
 * pages in view come first. A page that cannot be read counts as empty.
 * @param {any} doc the engine document
 * @param {string} docId
 * @param {{onPage?: (num: number, text: PageText) => void, isCancelled?: () => boolean, polite?: boolean}} [opts]
 * @returns {Promise<PageText[]|null>} every page's text; null when cancelled
 */
export async function readAll(doc, docId, { onPage = () => {}, isCancelled = () => false, polite = false } = {}) {
  const list = keptTexts(docId);
  for (let num = 1; num <= doc.numPages; num++) {
    if (isCancelled()) return null;
    if (!list[num - 1]) {
      while (polite && isBusy()) {
        await pause(YIELD_MS);
        if (isCancelled()) return null;
      }
      let text;
      try {
        text = (await recognisedText(docId, num)) ?? (await readPage(doc, num));
      } catch (err) {
        if (isCancelled()) return null;
        console.error(`Pagina ${num}: testo non letto`, err);
        text = pageText([], [1, 0, 0, 1, 0, 0]);
      }
      if (isCancelled()) return null;
      // The document may have been removed meanwhile: its text is not kept again.
      if (texts.get(docId) !== list) return null;
      list[num - 1] = text;
    }
    onPage(num, list[num - 1]);
  }
  return list;
}

/**
 * The hits of a folded query in one page's text, with their boxes.
 * @param {PageText} text @param {number} num @param {string} folded
 * @returns {Hit[]}
 */
export function pageHits(text, num, folded) {
  return findInPage(text, folded).map((h) => ({ page: num, ...h, rects: hitRects(text, h) }));
}

// The hits drawn on the open document's pages, by page number.
/** @type {Map<number, HTMLElement>} */
const layers = new Map();

/**
 * Marks hits on the open document's pages: one layer per page, above the bitmap and below the
 * text layer; the current hit stronger. Pages not given lose their layer.
 * @param {Map<number, Hit[]>} byPage
 * @param {Hit|null} current
 */
export function showHits(byPage, current) {
  for (const [num, layer] of layers) {
    if (!byPage.has(num) || layer.parentNode !== pageElement(num)) {
      layer.remove();
      layers.delete(num);
    }
  }
  for (const [num, hits] of byPage) drawPageHits(num, hits, current);
}

/** (Re)draws one page's hit layer. @param {number} num @param {Hit[]} hits @param {Hit|null} current */
export function drawPageHits(num, hits, current) {
  const el = pageElement(num);
  const size = pageSize(num);
  if (!el || !size) return;
  let layer = layers.get(num);
  if (!layer || layer.parentNode !== el) {
    layer?.remove();
    layer = document.createElement('div');
    layer.className = 'pdf-find';
    el.append(layer);
    layers.set(num, layer);
  }
  const boxes = [];
  for (const hit of hits) {
    for (const r of hit.rects) {
      const box = document.createElement('div');
      box.className = hit === current ? 'pdf-find-box current' : 'pdf-find-box';
      Object.assign(box.style, percentBox(r, size));
      boxes.push(box);
    }
  }
  layer.replaceChildren(...boxes);
}

/** Removes every hit layer. */
export function clearHits() {
  for (const layer of layers.values()) layer.remove();
  layers.clear();
}

// Find in PDFs: each document's page texts, read from the engine once per session and kept
// until the document goes; the background reading of a whole document, page after page; the hits
// of the open document marked on the pages it is asked to mark.

import { pageText, findInPage, hitRects } from './findtext.js';
import { percentStyle } from './space.js';
import { pageElement, pageSize } from './viewer.js';
import { openText } from './textreader.js';

/** @typedef {import('./findtext.js').PageText} PageText */
/** @typedef {import('./textreader.js').TextSource} TextSource */
/** @typedef {import('./textreader.js').PageRead} PageRead */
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
  releaseReader();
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
 * Pages' text read from an engine document on the window's thread, the next page asked for
 * before the one in hand is given: the engine's thread reads while this one looks for hits.
 * @param {any} doc the engine document
 * @returns {TextSource}
 */
export function engineSource(doc) {
  return {
    numPages: doc.numPages,
    async *pages(nums) {
      const ask = (num) =>
        readPage(doc, num).then(
          (text) => ({ num, text }),
          (err) => ({ num, err }),
        );
      let ahead = nums.length ? ask(nums[0]) : null;
      for (let i = 0; i < nums.length; i++) {
        const reply = /** @type {Promise<PageRead>} */ (ahead);
        ahead = i + 1 < nums.length ? ask(nums[i + 1]) : null;
        yield await reply;
      }
    },
  };
}

/**
 * The text reader's copy of the document last searched in the viewer, kept from one search to
 * the next: typing a word searches again at every letter, and the copy is parsed once.
 * @type {{bytes: Blob|ArrayBuffer|Uint8Array, opening: Promise<(TextSource & {close: () => void})|null>}|null}
 */
let shared = null;

/**
 * Lets the reader's copy of the viewer's document go (its text is all kept, or another document
 * is shown), unless it is a copy of the bytes given.
 * @param {Blob|ArrayBuffer|Uint8Array|null} [keep]
 */
export function releaseReader(keep = null) {
  const gone = shared;
  if (!gone || gone.bytes === keep) return;
  shared = null;
  gone.opening.then((source) => source?.close());
}

/** Opens the reader's copy of the viewer's document, unless it is open. @param {Blob|ArrayBuffer|Uint8Array} bytes */
function openShared(bytes) {
  if (shared?.bytes === bytes) return;
  releaseReader();
  shared = {
    bytes,
    opening: openText(bytes).catch((err) => {
      console.error(err);
      return null;
    }),
  };
}

/**
 * Opens the reader's copy of the viewer's document ahead of a search (the find field is
 * entered), unless every page's text is kept.
 * @param {Blob|ArrayBuffer|Uint8Array|null} bytes @param {string|null} docId @param {number} count its pages
 */
export function prepareReader(bytes, docId, count) {
  if (!bytes || docId === null) return;
  const list = texts.get(docId);
  if (list && list.length === count && !list.includes(/** @type {any} */ (undefined))) return;
  openShared(bytes);
}

/**
 * Pages' text read by the text reader, in a thread and an engine of their own, from the bytes of
 * the viewer's document; when the reader cannot be had, from the engine document given instead.
 * @param {Blob|ArrayBuffer|Uint8Array|null} bytes
 * @param {any} doc the engine document
 * @returns {TextSource}
 */
export function bytesSource(bytes, doc) {
  return {
    numPages: doc.numPages,
    async *pages(nums) {
      if (bytes) openShared(bytes);
      const mine = bytes ? shared : null;
      const source = mine ? await mine.opening : null;
      // Not to be had: the next search tries again.
      if (mine && !source && shared === mine) shared = null;
      if (source) yield* source.pages(nums);
      else yield* engineSource(doc).pages(nums);
    },
  };
}

/**
 * Reads the text of every page of a document not yet kept, in page order, and calls back after
 * each page (kept ones too). A scanned page's recognised text stands for the engine's. A page
 * that cannot be read counts as empty.
 * @param {TextSource} source where the pages' text comes from
 * @param {string} docId
 * @param {{onPage?: (num: number, text: PageText) => void, isCancelled?: () => boolean}} [opts]
 * @returns {Promise<PageText[]|null>} every page's text; null when cancelled
 */
export async function readAll(source, docId, { onPage = () => {}, isCancelled = () => false } = {}) {
  const list = keptTexts(docId);
  const count = source.numPages;
  const holes = [];
  for (let num = 1; num <= count; num++) if (!list[num - 1]) holes.push(num);
  const reading = holes.length ? source.pages(holes)[Symbol.asyncIterator]() : null;
  try {
    for (let num = 1, h = 0; num <= count; num++) {
      if (isCancelled()) return null;
      if (holes[h] === num) {
        h++;
        const { value, done } = await /** @type {AsyncIterator<PageRead>} */ (reading).next();
        const read = done ? { num, err: new Error('Pagina mancante') } : value;
        const recognised = await recognisedText(docId, num);
        if (isCancelled()) return null;
        // The document may have been removed meanwhile: its text is not kept again.
        if (texts.get(docId) !== list) return null;
        if (read.err && !recognised) console.error(`Pagina ${num}: testo non letto`, read.err);
        // A page recognised meanwhile keeps its words.
        list[num - 1] ??= recognised ?? read.text ?? pageText([], [1, 0, 0, 1, 0, 0]);
      }
      onPage(num, list[num - 1]);
    }
  } finally {
    await reading?.return?.(undefined);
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
  // The boxes written as one piece of markup, parsed at once.
  let html = '';
  for (const hit of hits) {
    const cls = hit === mine ? 'pdf-find-box current' : 'pdf-find-box';
    for (const r of hit.rects) html += `<div class="${cls}" style="${percentStyle(r, size)}"></div>`;
  }
  drawn.layer.innerHTML = html;
}

/** Removes every hit layer. */
export function clearHits() {
  for (const { layer } of layers.values()) layer.remove();
  layers.clear();
}

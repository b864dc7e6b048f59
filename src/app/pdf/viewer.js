// The page column of the PDF pane: opening and closing a document, zoom, navigation, and the
// only conversions between PDF space and the screen. Where pages lie comes from the column model
// (column.js), how the column follows the scroll from columnview.js, which pages have elements
// from the keeper (keeper.js), what is drawn when from the scheduler (scheduler.js). It knows
// nothing of projects: it is told which document to show.

import { abortError, loadDocument, isCancellation, pdfjs } from './pdfjs.js';
import { newPage, sizePage, draw, dropText, unload } from './pages.js';
import { initGestures } from './gestures.js';
import * as space from './space.js';
import * as column from './column.js';
import * as keeper from './keeper.js';
import * as scheduler from './scheduler.js';
import {
  v,
  exists,
  hasSize,
  layout,
  viewTop,
  moveTo,
  settle,
  updateVisible,
  refresh,
  takePage,
  boxOf,
} from './columnview.js';

export { updateVisible };

/** @typedef {import('./pages.js').Page} Page */

/**
 * A scroll has stopped once it has sent no event for REST_MS, or for half as long again as
 * between its last two events when they come further apart (a window too busy to draw every
 * frame): its pages then start at once. Never longer than REST_MAX_MS.
 */
const REST_MS = 50;
const REST_MAX_MS = 1000;
/**
 * The scroll bar is put back on the map only once neither a scroll nor a wheel has come for this
 * long: a scroll offset set while the wheel's notches are still arriving (or still being played
 * out smoothly) races them, and part of a notch could be lost.
 */
const CATCH_UP_MS = 600;
/**
 * Up to this many pages, every page's size is asked at once after page 1 is drawn, and the
 * column is laid out exactly before the reader scrolls. A longer document is laid out with
 * stand-in sizes for the pages not asked yet, and only the pages the view comes near are asked:
 * in the engine each page of a long flat page list costs a walk of the whole list, and 100,000
 * pages asked at once kept it busy for minutes.
 */
const ALL_SIZES_AT_ONCE = 1000;
/** Pages a long document lets go before the engine cleans up. */
const LONG_CLEAN_AFTER = 60;

/**
 * Takes the pane's scroll area and listens for scroll, Ctrl+wheel, pan, Space and pinch on it.
 * @param {HTMLElement} scroll
 * @param {object} [options]
 * @param {(scale: number) => void} [options.onZoom] after every effective zoom change
 * @param {(x: number, y: number) => boolean} [options.isPointInSelection] a press there starts
 *   no pan: it belongs to the drag of the selection
 * @param {(page: {num: number, el: HTMLElement, w: number, h: number}) => void} [options.onPage]
 *   with each page of a document given an element, as it comes near the view (overlays join it
 *   there; a page leaving the view loses its element, and gets a new one when it comes back)
 * @param {(docId: string, num: number) => any} [options.recognised] a scanned page's recognised
 *   words, of which its text layer is then made; null for the engine's own text
 * @param {AbortSignal} [options.signal] removes every listener
 */
export function initViewer(scroll, { onZoom, isPointInSelection, onPage, recognised, signal } = {}) {
  v.scroll = scroll;
  v.recognised = recognised ?? (() => null);
  v.onZoom = onZoom ?? (() => {});
  v.onPage = onPage ?? (() => {});
  // During a pinch the bitmaps are only stretched: pages are drawn once, when it ends.
  scroll.addEventListener(
    'scroll',
    () => {
      // A horizontal scroll, or the position the viewer has just set itself, moves no page.
      if (v.gestures.isPinching() || scroll.scrollTop === v.lastS) return;
      refresh(false);
      const now = performance.now();
      const wait = space.restDelay(now - v.lastScroll, REST_MS, REST_MAX_MS);
      v.lastScroll = now;
      clearTimeout(v.rest);
      v.rest = window.setTimeout(() => {
        v.rest = 0;
        // A pinch begun meanwhile draws nothing until it ends, and then by itself.
        if (v.gestures.isPinching()) return;
        updateVisible();
      }, wait);
      catchUpLater();
    },
    { passive: true, signal },
  );
  scroll.addEventListener('wheel', catchUpLater, { passive: true, signal });
  v.gestures = initGestures(scroll, {
    isOpen: () => v.doc !== null,
    zoom,
    setZoom,
    pageAt,
    inSelection: isPointInSelection ?? (() => false),
    updateVisible,
    signal,
  });
  // Pages exposed by a wider or taller pane (splitter, window, the panel expanded) are drawn
  // without waiting for a scroll; while the pane has no size nothing is drawn.
  const resize = new ResizeObserver(() => {
    if (v.fitting && hasSize()) fitNow();
    if (!v.catchUp) settle();
    updateVisible();
  });
  resize.observe(scroll);
  signal?.addEventListener('abort', () => resize.disconnect(), { once: true });
}

/** (Re)starts the wait after which the scroll bar catches up with what is shown. */
function catchUpLater() {
  clearTimeout(v.catchUp);
  v.catchUp = window.setTimeout(() => {
    v.catchUp = 0;
    if (!v.gestures.isPinching()) settle();
  }, CATCH_UP_MS);
}

/** @returns {string|null} id of the open document */
export function currentDocId() {
  return v.docId;
}

/** @returns {number} the current zoom */
export function zoom() {
  return v.scale;
}

/**
 * Shows a document in place of the open one. Overlapping calls are safe: the one made last is
 * shown, and every engine document opened on the way is destroyed.
 *
 * Page 1 comes first and alone: it is shown in its own box, sized from its own geometry, and
 * drawn with nothing else asked of the engine, whose one thread would otherwise serve the other
 * pages' sizes before it. Up to ALL_SIZES_AT_ONCE pages, every other page's size is then asked
 * at once, and the column is laid out below page 1 in one go when they are all known, so nothing
 * in view moves; a longer document is laid out at once, its sizes asked as the view needs them.
 * The promise settles only then: a caller that scrolls to a page once it has lands on that page.
 * While the pane has no size (the panel collapsed), nothing is drawn.
 * @param {{id: string, blob: Blob|ArrayBuffer|Uint8Array}} record
 * @returns {Promise<boolean>} true once shown; false when a later call replaced this one
 * @throws when the bytes are not a readable PDF (the viewer is then empty)
 */
export async function openDoc(record) {
  const ticket = ++v.requests;
  await closeDoc();
  if (ticket !== v.requests) return false;
  const opening = new AbortController();
  v.opening = opening;
  const { signal } = opening;
  let doc;
  let first = null;
  // Given up: page 1's drawing stops at once instead of holding the engine until it ends.
  const stop = () => first && unload(first);
  signal.addEventListener('abort', stop, { once: true });
  let sizer = null;
  let col;
  let proxies;
  try {
    v.lib = await pdfjs();
    doc = await loadDocument(record.blob, { signal });
    const proxy = await doc.getPage(1);
    if (signal.aborted) throw abortError();
    const { width, height } = proxy.getViewport({ scale: 1 });
    // A page wider than the pane at 100 % opens fitted, and fit to width stays on; a page that
    // fits keeps the zoom of the last document, unless fit to width is on.
    if (fitRoom() > 0 && (v.fitting || width > fitRoom())) {
      v.fitting = true;
      v.scale = space.clampScale(fitRoom() / width);
      v.onZoom(v.scale);
    }
    first = newPage(1, proxy, width, height);
    sizer = document.createElement('div');
    sizer.className = 'pdf-column';
    const shown = space.containerSize(width, height, v.scale);
    sizer.style.height = `${shown.height + 2 * column.COLUMN_PAD}px`;
    sizer.style.width = `max(100%, ${shown.width + 2 * column.COLUMN_PAD}px)`;
    sizePage(first, v.scale);
    first.el.style.top = `${column.COLUMN_PAD}px`;
    first.top = column.COLUMN_PAD;
    sizer.append(first.el);
    v.scroll.replaceChildren(sizer);
    v.scroll.scrollTop = 0;
    v.scroll.scrollLeft = 0;
    if (hasSize()) await draw(first, v.scale, space.deviceRatio(window.devicePixelRatio));
    if (signal.aborted) throw abortError();
    const count = doc.numPages;
    col = column.newColumn(count);
    column.setSize(col, 1, width, height);
    proxies = new Array(count);
    proxies[0] = proxy;
    if (count <= ALL_SIZES_AT_ONCE) {
      const rest = await Promise.all(Array.from({ length: count - 1 }, (_, i) => doc.getPage(i + 2)));
      if (signal.aborted) throw abortError();
      rest.forEach((p, i) => {
        const size = p.getViewport({ scale: 1 });
        column.setSize(col, i + 2, size.width, size.height);
        proxies[i + 1] = p;
      });
    }
  } catch (err) {
    if (first) stop();
    // Page 1 shown alone goes with the document that could not be read.
    if (sizer?.parentNode === v.scroll) v.scroll.replaceChildren();
    if (doc) await doc.destroy().catch(() => {});
    if (v.opening === opening) v.opening = null;
    if (isCancellation(err) || signal.aborted) return false;
    throw err;
  } finally {
    signal.removeEventListener('abort', stop);
  }
  v.doc = doc;
  v.docId = record.id;
  v.bytes = record.blob;
  v.col = col;
  v.proxies = proxies;
  v.sizer = sizer;
  v.sizerHeight = v.sizerWidth = -1;
  v.anchor = { s: 0, y: 0 };
  v.lastS = v.scroll.scrollTop;
  v.sched = scheduler.newScheduler(doc, v.lib, {
    isPinching: () => v.gestures.isPinching(),
    isMoving: () => v.rest !== 0 || v.sizing,
    recognised: (num) => v.recognised(record.id, num),
    // The engine's clean-up also forgets its walk of the page list, which a long document pays
    // again at the next page asked: such a document cleans up after many pages, not at every rest.
    cleanAfter: col.count > ALL_SIZES_AT_ONCE ? LONG_CLEAN_AFTER : 1,
  });
  v.sched.live.add(first);
  v.keeper = keeper.newKeeper(sizer, {
    onShown: (page) => v.onPage(page),
    onGone: (page) => v.sched && scheduler.drop(v.sched, page),
  });
  keeper.adopt(v.keeper, first);
  layout();
  v.onPage(first);
  if (v.fitting) fitNow();
  updateVisible();
  return true;
}

/**
 * Closes the open document, if any: cancels every drawing, forgets the pages, empties the pane
 * and waits for the engine document to be destroyed. An open under way is given up.
 * @returns {Promise<void>}
 */
export async function closeDoc() {
  v.opening?.abort();
  v.opening = null;
  const doc = v.doc;
  v.doc = null;
  v.docId = null;
  v.bytes = null;
  if (v.sched) scheduler.stop(v.sched);
  v.sched = null;
  if (v.keeper) keeper.clear(v.keeper);
  v.keeper = null;
  clearTimeout(v.rest);
  v.rest = 0;
  clearTimeout(v.catchUp);
  v.catchUp = 0;
  v.sizing = false;
  v.col = null;
  v.proxies = [];
  v.sizer = null;
  v.gestures.reset();
  v.scroll?.replaceChildren();
  if (doc) await doc.destroy().catch((err) => console.error('Chiusura del PDF non riuscita', err));
}

/**
 * Zooms, keeping the content under the anchor where it was: the same point of the same page.
 * @param {number} next wanted zoom, clamped to MIN_SCALE…MAX_SCALE
 * @param {number} [anchorY] pane pixels from its top; its middle by default
 * @param {boolean} [skipRender] only stretch the existing bitmaps (during a pinch)
 */
export function setZoom(next, anchorY, skipRender = false) {
  if (!v.doc) return;
  v.fitting = false;
  const scale = space.clampScale(next);
  if (scale === v.scale) return;
  const anchor = anchorY ?? v.scroll.clientHeight / 2;
  const col = v.col;
  layout();
  const y = viewTop() + anchor;
  const num = column.pageFrom(col, y);
  const into = y - col.tops[num - 1];
  const height = col.heights[num - 1];
  v.scale = scale;
  layout();
  // Inside the page the point keeps its place on the page; below it, its distance (the gap).
  const again =
    into <= height && height > 0 ? (into / height) * col.heights[num - 1] : col.heights[num - 1] + into - height;
  if (hasSize()) moveTo(col.tops[num - 1] + again - anchor);
  v.onZoom(scale);
  refresh(!skipRender, skipRender);
}

export function zoomIn() {
  setZoom(v.scale * space.ZOOM_STEP);
}

export function zoomOut() {
  setZoom(v.scale / space.ZOOM_STEP);
}

/** The width a fitted page may take: the pane's less its margins; 0 while it has no size. */
function fitRoom() {
  const width = v.scroll?.clientWidth ?? 0;
  return width > space.FIT_MARGIN ? width - space.FIT_MARGIN : 0;
}

/** Sets the zoom so that the widest page known fills the pane's width, keeping the fit on. */
function fitNow() {
  if (!v.doc || !v.col) return;
  layout();
  const widest = v.col.widestW;
  const room = fitRoom();
  if (!(widest > 0) || room <= 0) return;
  setZoom(room / widest);
  v.fitting = true;
  v.onZoom(v.scale);
}

/** Fits the widest page to the pane's width, and keeps fitting while the pane is resized. */
export function fitWidth() {
  v.fitting = true;
  fitNow();
}

/** @returns {boolean} whether fit to width is on */
export function isFitting() {
  return v.fitting;
}

/** @returns {any} the open engine document, for reading its text; null when none */
export function engineDoc() {
  return v.doc;
}

/** @returns {Blob|ArrayBuffer|Uint8Array|null} the open document's bytes, for an engine of another thread */
export function docBytes() {
  return v.bytes;
}

/**
 * Makes a page's text layer again where it has one (its recognised words came or changed); a
 * page away from the view has none, and gets the words when it comes.
 * @param {number} num
 */
export function refreshText(num) {
  const page = v.keeper?.pages.get(num);
  if (!page || (!page.textBuilder && !page.textTask)) return;
  dropText(page);
  updateVisible();
}

/**
 * @returns {boolean} whether a page near the view is being drawn or its text layer built, or the
 *   engine is asked for pages the view needs: work in the background waits meanwhile
 */
export function isBusy() {
  return !!v.sched && (scheduler.isBusy(v.sched) || v.sizing);
}

/** @returns {number} the first page in view; 0 when no document is open */
export function firstVisiblePage() {
  if (!v.doc || !v.col) return 0;
  layout();
  return column.rangeAt(v.col, viewTop(), v.scroll.clientHeight).first;
}

/** Brings a page's top just below the top of the pane. @param {number} num */
export function scrollToPage(num) {
  if (!v.doc || !exists(num)) return;
  layout();
  moveTo(v.col.tops[num - 1] - space.PAGE_TOP_OFFSET);
  updateVisible();
}

/**
 * Centres a rectangle of a page vertically, without running past either end of the content.
 * @param {number} num @param {{x: number, y: number, w: number, h: number}} rect in PDF space
 */
export function scrollToRect(num, rect) {
  if (!v.doc || !exists(num)) return;
  layout();
  const i = num - 1;
  moveTo(
    space.rectScrollTop({
      pageTop: v.col.tops[i],
      displayedHeight: v.col.heights[i],
      h: v.col.eh[i],
      rect,
      paneHeight: v.scroll.clientHeight,
      contentHeight: v.col.total,
    }),
  );
  updateVisible();
}

/**
 * @param {number} num
 * @returns {HTMLElement|null} the page container, for overlays; null for a page away from the
 *   view, which has none (overlays join it when it comes: see onPage)
 */
export function pageElement(num) {
  return v.keeper?.pages.get(num)?.el ?? null;
}

/** @param {number} num @returns {boolean} whether the page has its own size (not a stand-in) */
export function isSized(num) {
  return exists(num) && column.isKnown(v.col, num);
}

/**
 * Waits until a page has its own size (a long document gives its pages a size only as the view
 * comes near them), asking for it now if need be; the column keeps the view where it was.
 * @param {number} num
 * @returns {Promise<boolean>} false when the document has no such page, or was replaced meanwhile
 */
export async function whenSized(num) {
  const doc = v.doc;
  if (!doc || !exists(num)) return false;
  if (column.isKnown(v.col, num)) return true;
  let proxy;
  try {
    proxy = await doc.getPage(num);
  } catch (err) {
    console.error(`Pagina ${num}: dimensioni non lette`, err);
    return false;
  }
  if (v.doc !== doc) return false;
  if (!column.isKnown(v.col, num)) {
    takePage(num, proxy);
    updateVisible();
  }
  return true;
}

/** @param {number} num @returns {{w: number, h: number}|null} size in PDF space */
export function pageSize(num) {
  if (!v.doc || !exists(num)) return null;
  layout();
  return column.sizeOf(v.col, num);
}

/**
 * @param {number} num @param {{x: number, y: number, w: number, h: number}} rect in PDF space
 * @returns {{x: number, y: number, w: number, h: number}|null} in screen space
 */
export function pdfToScreen(num, rect) {
  const size = pageSize(num);
  return size ? space.pdfRectToScreen(boxOf(num), size, rect) : null;
}

/**
 * @param {number} num @param {number} px @param {number} py a point in screen space
 * @returns {{x: number, y: number}|null} in PDF space (off the page when the point is)
 */
export function screenToPdf(num, px, py) {
  const size = pageSize(num);
  return size ? space.screenPointToPdf(boxOf(num), size, px, py) : null;
}

/**
 * @param {number} px @param {number} py a point in screen space
 * @returns {number|null} the page shown under it; null on the margins and off the pane
 */
export function pageAt(px, py) {
  if (!v.doc || !v.col || !hasSize()) return null;
  layout();
  const pane = v.scroll.getBoundingClientRect();
  const y = viewTop() + (py - pane.top - v.scroll.clientTop);
  // Only the page whose extent reaches the point, or the one above it, can contain it; edges
  // included, a point on the line between two pages belongs to the first one.
  const num = column.pageFrom(v.col, y);
  for (const n of [num - 1, num]) if (n >= 1 && space.boxContains(boxOf(n), px, py)) return n;
  return null;
}

/**
 * @returns {{pages: number, elements: number, bitmaps: number, textLayers: number}} the
 *   document's pages, and what the column holds live: page elements, bitmaps, text layers
 */
export function liveCounts() {
  let bitmaps = 0;
  let textLayers = 0;
  const kept = v.keeper ? [...v.keeper.pages.values()] : [];
  for (const p of kept) {
    if (p.bitmap.width > 0 || p.task) bitmaps++;
    if (p.textLayer.firstChild || p.textTask) textLayers++;
  }
  return { pages: v.col?.count ?? 0, elements: kept.length, bitmaps, textLayers };
}

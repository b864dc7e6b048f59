// The page column of the PDF pane: placeholders sized from page geometry, lazy drawing near the
// view, the text layer, zoom, pan and pinch, navigation, and the only conversions between PDF
// space and the screen. It knows nothing of projects: it is told which document to show.

import { abortError, loadDocument, isCancellation, pdfjs } from './pdfjs.js';
import { newPage, settlePage, sizePage, draw, buildText, dropText, unload, wantsDrawing, wantsText } from './pages.js';
import { initGestures } from './gestures.js';
import * as space from './space.js';

/** @typedef {import('./pages.js').Page} Page */

const v = {
  /** @type {HTMLElement|null} */
  scroll: null,
  /** @type {(scale: number) => void} */
  onZoom: () => {},
  /** The engine library, once a document has been opened. */
  lib: null,
  /** The open engine document. */
  doc: null,
  /** @type {string|null} */
  docId: null,
  /** @type {Page[]} */
  pages: [],
  /** Pages that may hold a bitmap, a text layer or work under way: the only ones to unload. @type {Set<Page>} */
  live: new Set(),
  /** The pages to keep drawn, in the order they are served: the visible ones come first. @type {Page[]} */
  near: [],
  /** How many of the near pages are visible. */
  visible: 0,
  /** The near pages at the last frame. @type {Set<Page>} */
  seen: new Set(),
  /** The pages that may start work: near at the last two frames, or where the view stays. @type {Set<Page>} */
  held: new Set(),
  /** The frame that looks at the near pages again while the view moves; 0 when none. */
  frame: 0,
  /** @type {{top: number, height: number}[]|null} page extents in scroll-content space */
  layout: null,
  scale: 1,
  /** Pan, Space, Ctrl+wheel and pinch on the pane. */
  gestures: { isPinching: () => false, reset: () => {} },
  /** One per open (or opening) document: aborting it gives the open up. @type {AbortController|null} */
  opening: null,
  /** Requests counted so that the last openDoc wins. */
  requests: 0,
  /** The timer that takes the scroll to have stopped; 0 when none. */
  rest: 0,
  /** When the last scroll event came. */
  lastScroll: 0,
  /** The timer of the engine's clean-up once the view has stayed a while; 0 when none. */
  idle: 0,
  /** The engine's clean-up under way: nothing is drawn until it ends. @type {Promise<void>|null} */
  cleaning: null,
  /** Whether pages were let go since the engine last cleaned up. */
  released: false,
  /** Page sizes being asked of the engine, one batch at a time. */
  sizing: false,
  /** Whether the pane had a size at the last resize: a pane shown again is measured again. */
  shown: false,
  /** Fit to width is on: a resized pane fits again; a zoom asked by hand ends it. */
  fitting: false,
  /** @type {(page: Page) => void} called with every page entry made for the open document */
  onPage: () => {},
  /** @type {(docId: string, num: number) => any} a page's recognised words, or null */
  recognised: () => null,
};

/**
 * A scroll has stopped once it has sent no event for REST_MS, or for half as long again as
 * between its last two events when they come further apart (a window too busy to draw every
 * frame): its pages then start at once. Never longer than REST_MAX_MS.
 */
const REST_MS = 50;
const REST_MAX_MS = 1000;
/** How long the view stays, with nothing being drawn, before the engine frees its caches. */
const IDLE_MS = 1000;
/**
 * Up to this many pages, every page's size is asked at once after page 1, and the column is laid
 * out exactly before the reader scrolls. A longer document is laid out with page 1's size for
 * every page not asked yet, and sizes are asked in batches as the view comes near them: in the
 * engine each page of a long flat page list costs a walk of the whole list, and 100,000 pages
 * asked at once kept it busy for minutes.
 */
const ALL_SIZES_AT_ONCE = 1000;
/** Pages asked together in a long document, from the view down. */
const SIZE_BATCH = 40;
/** Pages below the view whose sizes are asked before the view reaches them. */
const SIZE_AHEAD = 10;

/**
 * Takes the pane's scroll area and listens for scroll, Ctrl+wheel, pan, Space and pinch on it.
 * @param {HTMLElement} scroll
 * @param {object} [options]
 * @param {(scale: number) => void} [options.onZoom] after every effective zoom change
 * @param {(x: number, y: number) => boolean} [options.isPointInSelection] a press there starts
 *   no pan: it belongs to the drag of the selection
 * @param {(page: {num: number, el: HTMLElement, w: number, h: number}) => void} [options.onPage]
 *   with each page of a document shown, once its entry exists (overlays join it there)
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
      if (v.gestures.isPinching()) return;
      refresh(false);
      const now = performance.now();
      const wait = space.restDelay(now - v.lastScroll, REST_MS, REST_MAX_MS);
      v.lastScroll = now;
      clearTimeout(v.rest);
      v.rest = window.setTimeout(() => {
        v.rest = 0;
        // A pinch begun meanwhile draws nothing until it ends, and then by itself.
        if (!v.gestures.isPinching()) updateVisible();
      }, wait);
    },
    { passive: true, signal },
  );
  v.gestures = initGestures(scroll, {
    isOpen: () => v.doc !== null,
    zoom,
    setZoom,
    pageAt,
    inSelection: isPointInSelection ?? (() => false),
    updateVisible,
    signal,
  });
  // Pages exposed by a wider or taller pane (splitter, window) are drawn without waiting for a
  // scroll. A pane shown again (the PDF panel expanded) is measured again: while it had no size
  // nothing was measured or drawn.
  const resize = new ResizeObserver(() => {
    const shown = hasSize();
    if (shown && !v.shown) v.layout = null;
    v.shown = shown;
    if (v.fitting && shown) fitNow();
    updateVisible();
  });
  resize.observe(scroll);
  signal?.addEventListener('abort', () => resize.disconnect(), { once: true });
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
 * pages' sizes before it. Every other page's size is then asked at once, and the column is laid
 * out below page 1 in one go when they are all known, so nothing in view moves. The promise
 * settles only then: a caller that scrolls to a page once it has lands on that page exactly.
 * A document longer than ALL_SIZES_AT_ONCE is laid out at once instead, its other pages at page
 * 1's size until the view comes near them. While the pane has no size (the panel collapsed),
 * nothing is drawn.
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
  const entry = (proxy, num) => {
    const { width, height } = proxy.getViewport({ scale: 1 });
    const page = newPage(num, proxy, width, height);
    sizePage(page, v.scale);
    return page;
  };
  // Given up: page 1's drawing stops at once instead of holding the engine until it ends.
  const stop = () => first && unload(first);
  signal.addEventListener('abort', stop, { once: true });
  let column = null;
  try {
    v.lib = await pdfjs();
    doc = await loadDocument(record.blob, { signal });
    first = entry(await doc.getPage(1), 1);
    if (signal.aborted) throw abortError();
    // A page wider than the pane at 100 % opens fitted, and fit to width stays on; a page that
    // fits keeps the zoom of the last document, unless fit to width is on.
    if (fitRoom() > 0 && (v.fitting || first.w > fitRoom())) {
      v.fitting = true;
      v.scale = space.clampScale(fitRoom() / first.w);
      sizePage(first, v.scale);
      v.onZoom(v.scale);
    }
    column = document.createElement('div');
    column.className = 'pdf-column';
    column.append(first.el);
    v.scroll.replaceChildren(column);
    v.scroll.scrollTop = 0;
    v.scroll.scrollLeft = 0;
    if (hasSize()) await draw(first, v.scale, space.deviceRatio(window.devicePixelRatio));
    if (signal.aborted) throw abortError();
    const count = doc.numPages;
    if (count <= ALL_SIZES_AT_ONCE) {
      const rest = Array.from({ length: count - 1 }, (_, i) => doc.getPage(i + 2));
      const proxies = await Promise.all(rest);
      if (signal.aborted) throw abortError();
      v.pages = [first, ...proxies.map((proxy, i) => entry(proxy, i + 2))];
    } else {
      v.pages = [first];
      for (let num = 2; num <= count; num++) {
        const page = newPage(num, null, first.w, first.h);
        sizePage(page, v.scale);
        v.pages.push(page);
      }
    }
  } catch (err) {
    if (first) unload(first);
    // Page 1 shown alone goes with the document that could not be read.
    if (column?.parentNode === v.scroll) v.scroll.replaceChildren();
    if (doc) await doc.destroy().catch(() => {});
    if (v.opening === opening) v.opening = null;
    if (isCancellation(err) || signal.aborted) return false;
    throw err;
  } finally {
    signal.removeEventListener('abort', stop);
  }
  v.doc = doc;
  v.docId = record.id;
  v.live = new Set([first]);
  // One fragment, not a spread: a hundred thousand arguments overflow the stack.
  const rest = document.createDocumentFragment();
  for (let i = 1; i < v.pages.length; i++) rest.append(v.pages[i].el);
  column.append(rest);
  v.layout = null;
  for (const page of v.pages) v.onPage(page);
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
  for (const page of v.live) unload(page);
  v.live = new Set();
  v.near = [];
  v.held = new Set();
  v.seen = new Set();
  if (v.frame) cancelAnimationFrame(v.frame);
  v.frame = 0;
  clearTimeout(v.rest);
  clearTimeout(v.idle);
  v.rest = v.idle = 0;
  v.cleaning = null;
  v.released = false;
  v.sizing = false;
  v.pages = [];
  v.layout = null;
  v.gestures.reset();
  v.scroll?.replaceChildren();
  if (doc) await doc.destroy().catch((err) => console.error('Chiusura del PDF non riuscita', err));
}

/** @param {number} num @returns {Page|null} */
function pageOf(num) {
  return (Number.isInteger(num) && v.pages[num - 1]) || null;
}

/** @returns {boolean} whether the pane is shown with a size: hidden, it has nothing to measure */
function hasSize() {
  return !!v.scroll && v.scroll.clientHeight > 0 && v.scroll.clientWidth > 0;
}

/**
 * Page extents in scroll-content space, measured once per layout. Measured while the pane has no
 * size, every extent is 0: those are not kept.
 */
function layout() {
  if (v.layout) return v.layout;
  const extents = v.pages.map((p) => ({ top: p.el.offsetTop, height: p.el.offsetHeight }));
  if (hasSize()) v.layout = extents;
  return extents;
}

/** Draws the pages near the visible area and unloads the others; the view is taken to stay. */
export function updateVisible() {
  refresh(true);
}

/**
 * Unloads the pages that left the near range and starts what the near ones lack. Cheap enough
 * for every scroll event: one read of the scroll position, a search in the page extents, and
 * work only on the few pages that hold something or are wanted.
 *
 * While the user scrolls, a page starts being drawn only once it is still near at the next
 * frame: a page that a fast scroll carries past within a frame could never be seen drawn, and
 * its work would only slow every frame down. Moves made by the program (opening, zoom,
 * navigation, a resized pane) keep the view where it is, and its pages start at once.
 * @param {boolean} settled the view stays where it is
 */
function refresh(settled) {
  // A pane without a size shows nothing: every page would count as visible.
  if (!v.doc || !v.pages.length || !hasSize()) return;
  const range = space.visibleRange(layout(), v.scroll.scrollTop, v.scroll.clientHeight);
  askSizes(range);
  for (const page of v.live) {
    if (space.isNear(page.num, range)) continue;
    unload(page);
    v.live.delete(page);
    v.released = true;
  }
  v.near = space.nearOrder(range, v.pages.length).map((n) => v.pages[n - 1]);
  v.visible = range.last - range.first + 1;
  if (settled) v.held = v.seen = new Set(v.near);
  serve();
}

/**
 * Asks the engine for the sizes of the pages around the view that have none yet, one batch at a
 * time: from the page above the view down to SIZE_BATCH pages. Pages whose size differs from the
 * one they were given are resized, and the column keeps the first visible page where it was.
 * A page the engine cannot give stays a placeholder.
 * @param {{first: number, last: number}} range the visible pages
 */
function askSizes({ first, last }) {
  const doc = v.doc;
  if (v.sizing || !doc) return;
  const from = Math.max(1, first - space.OVERSCAN);
  const to = Math.min(v.pages.length, last + SIZE_AHEAD);
  let start = 0;
  for (let n = from; n <= to && !start; n++) if (!v.pages[n - 1].sized) start = n;
  if (!start) return;
  const nums = [];
  for (let n = start; n <= v.pages.length && nums.length < SIZE_BATCH; n++) {
    if (!v.pages[n - 1].sized) nums.push(n);
  }
  v.sizing = true;
  Promise.allSettled(nums.map((n) => doc.getPage(n))).then((results) => {
    if (v.doc !== doc) return;
    v.sizing = false;
    const anchor = anchorPage();
    let moved = false;
    results.forEach((result, i) => {
      const page = v.pages[nums[i] - 1];
      if (result.status === 'fulfilled') moved = settlePage(page, result.value, v.scale) || moved;
      else {
        page.sized = true;
        console.error(`Pagina ${page.num}: dimensioni non lette`, result.reason);
      }
    });
    if (moved) {
      v.layout = null;
      if (anchor && hasSize()) v.scroll.scrollTop = layout()[anchor.num - 1].top + anchor.offset;
    }
    updateVisible();
  });
}

/**
 * @returns {{num: number, offset: number}|null} the first visible page and how far the view's top
 *   is below its top, from the layout measured last; null when there is none
 */
function anchorPage() {
  if (!v.layout || !hasSize()) return null;
  const top = v.scroll.scrollTop;
  const { first } = space.visibleRange(v.layout, top, v.scroll.clientHeight);
  return { num: first, offset: top - v.layout[first - 1].top };
}

/** Looks at the near pages once a frame until all of them may start work. */
function watch() {
  if (v.frame) return;
  const doc = v.doc;
  v.frame = requestAnimationFrame(() => {
    v.frame = 0;
    if (v.doc !== doc) return;
    const seen = v.seen;
    v.seen = new Set(v.near);
    v.held = new Set(v.near.filter((p) => seen.has(p)));
    serve();
  });
}

/**
 * Starts what the near pages lack: the visible pages' drawings and text layers at once, those of
 * the pages kept ready above and below only when nothing of their kind is under way, so that
 * they never hold up a visible page; each one ending starts the next. During a pinch nothing is
 * started: the bitmaps are only stretched until it ends.
 */
function serve() {
  const doc = v.doc;
  clearTimeout(v.idle);
  v.idle = 0;
  if (!doc || v.gestures.isPinching() || v.cleaning) return;
  const next = () => {
    if (v.doc === doc) serve();
  };
  const scale = v.scale;
  let drawing = v.near.some((p) => p.task);
  let building = v.near.some((p) => p.textTask);
  let waiting = false;
  v.near.forEach((page, i) => {
    if (!v.held.has(page)) {
      waiting = true;
      return;
    }
    const inView = i < v.visible;
    if ((inView || !drawing) && wantsDrawing(page, scale)) {
      drawing = true;
      v.live.add(page);
      draw(page, scale, space.deviceRatio(window.devicePixelRatio)).then(next);
    }
    // A layer already built is only laid out again, at once; a new one waits for its turn.
    if (wantsText(page, scale) && (inView || page.textBuilder || !building)) {
      v.live.add(page);
      const build = buildText(page, scale, v.lib, v.recognised(/** @type {string} */ (v.docId), page.num));
      if (build) {
        building = true;
        build.then(next);
      }
    }
  });
  if (waiting) watch();
  else if (!drawing && !building && !v.rest && v.released) v.idle = window.setTimeout(cleanUp, IDLE_MS);
}

/**
 * Once the view has stayed with every near page done, lets the engine free what the pages let
 * go still hold on both threads (parsed pages, fonts, images): a scroll through a long document
 * would otherwise keep all of it. The engine forbids it while anything is drawn, so nothing is
 * started until it ends.
 */
function cleanUp() {
  v.idle = 0;
  const doc = v.doc;
  if (!doc || v.rest || v.frame || v.pages.some((p) => p.task || p.textTask)) return;
  v.released = false;
  const cleaning = doc
    .cleanup()
    .catch((err) => console.error('Pulizia del PDF non riuscita', err))
    .finally(() => {
      if (v.cleaning !== cleaning) return;
      v.cleaning = null;
      if (v.doc === doc) serve();
    });
  v.cleaning = cleaning;
}

/**
 * Zooms, keeping the content under the anchor where it was.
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
  const top = space.anchoredScroll(v.scroll.scrollTop, anchor, v.scale, scale);
  v.scale = scale;
  for (const page of v.pages) sizePage(page, scale);
  v.layout = null;
  v.scroll.scrollTop = top;
  v.onZoom(scale);
  if (!skipRender) updateVisible();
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

/** Sets the zoom so that the widest page fills the pane's width, keeping the fit on. */
function fitNow() {
  const widest = v.pages.reduce((w, p) => Math.max(w, p.w), 0);
  const room = fitRoom();
  if (!v.doc || !(widest > 0) || room <= 0) return;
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

/**
 * Makes a page's text layer again where it has one (its recognised words came or changed).
 * @param {number} num
 */
export function refreshText(num) {
  const page = pageOf(num);
  if (!page || (!page.textBuilder && !page.textTask)) return;
  dropText(page);
  updateVisible();
}

/** @returns {boolean} whether a page near the view is being drawn or its text layer built */
export function isBusy() {
  return v.near.some((p) => p.task || p.textTask) || v.cleaning !== null;
}

/** @returns {number} the first page in view; 0 when no document is open */
export function firstVisiblePage() {
  if (!v.doc || !v.pages.length) return 0;
  return space.visibleRange(layout(), v.scroll.scrollTop, v.scroll.clientHeight).first;
}

/** Brings a page's top just below the top of the pane. @param {number} num */
export function scrollToPage(num) {
  const page = pageOf(num);
  if (!page) return;
  v.scroll.scrollTop = layout()[num - 1].top - space.PAGE_TOP_OFFSET;
  updateVisible();
}

/**
 * Centres a rectangle of a page vertically, without running past either end of the content.
 * @param {number} num @param {{x: number, y: number, w: number, h: number}} rect in PDF space
 */
export function scrollToRect(num, rect) {
  const page = pageOf(num);
  if (!page) return;
  const { top, height } = layout()[num - 1];
  v.scroll.scrollTop = space.rectScrollTop({
    pageTop: top,
    displayedHeight: height,
    h: page.h,
    rect,
    paneHeight: v.scroll.clientHeight,
    contentHeight: v.scroll.scrollHeight,
  });
  updateVisible();
}

/** @param {number} num @returns {HTMLElement|null} the page container, for overlays */
export function pageElement(num) {
  return pageOf(num)?.el ?? null;
}

/** @param {number} num @returns {boolean} whether the page has its own size (not a stand-in) */
export function isSized(num) {
  return pageOf(num)?.sized === true;
}

/**
 * Waits until a page has its own size (a long document gives its pages a size only as the view
 * comes near them), asking for it now if need be; the column keeps the view where it was.
 * @param {number} num
 * @returns {Promise<boolean>} false when the document has no such page, or was replaced meanwhile
 */
export async function whenSized(num) {
  const page = pageOf(num);
  const doc = v.doc;
  if (!page || !doc) return false;
  if (page.sized) return true;
  let proxy;
  try {
    proxy = await doc.getPage(num);
  } catch (err) {
    console.error(`Pagina ${num}: dimensioni non lette`, err);
    return false;
  }
  if (v.doc !== doc) return false;
  if (!page.sized) {
    const anchor = anchorPage();
    if (settlePage(page, proxy, v.scale)) {
      v.layout = null;
      if (anchor && hasSize()) v.scroll.scrollTop = layout()[anchor.num - 1].top + anchor.offset;
    }
  }
  return true;
}

/** @param {number} num @returns {{w: number, h: number}|null} size in PDF space */
export function pageSize(num) {
  const page = pageOf(num);
  return page ? { w: page.w, h: page.h } : null;
}

/**
 * @param {number} num @param {{x: number, y: number, w: number, h: number}} rect in PDF space
 * @returns {{x: number, y: number, w: number, h: number}|null} in screen space
 */
export function pdfToScreen(num, rect) {
  const page = pageOf(num);
  return page ? space.pdfRectToScreen(page.el.getBoundingClientRect(), page, rect) : null;
}

/**
 * @param {number} num @param {number} px @param {number} py a point in screen space
 * @returns {{x: number, y: number}|null} in PDF space (off the page when the point is)
 */
export function screenToPdf(num, px, py) {
  const page = pageOf(num);
  return page ? space.screenPointToPdf(page.el.getBoundingClientRect(), page, px, py) : null;
}

/**
 * @param {number} px @param {number} py a point in screen space
 * @returns {number|null} the page shown under it; null on the margins and off the pane
 */
export function pageAt(px, py) {
  if (!v.pages.length) return null;
  // Only the page whose vertical extent holds the point can contain it.
  const origin = v.pages[0].el.getBoundingClientRect().top - layout()[0].top;
  const y = py - origin;
  const extents = layout();
  let lo = 0;
  let hi = extents.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (extents[mid].top <= y) lo = mid;
    else hi = mid - 1;
  }
  // Edges included: a point on the line between two pages belongs to the first one.
  for (const i of [lo - 1, lo]) {
    if (i >= 0 && space.boxContains(v.pages[i].el.getBoundingClientRect(), px, py)) return i + 1;
  }
  return null;
}

/** @returns {{pages: number, bitmaps: number, textLayers: number}} what the column holds live */
export function liveCounts() {
  let bitmaps = 0;
  let textLayers = 0;
  for (const p of v.pages) {
    if (p.bitmap.width > 0 || p.task) bitmaps++;
    if (p.textLayer.firstChild || p.textTask) textLayers++;
  }
  return { pages: v.pages.length, bitmaps, textLayers };
}

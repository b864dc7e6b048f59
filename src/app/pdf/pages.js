// One page of the column and its states: blank (placeholder) → drawing → drawn → released
// (placeholder again); the placeholder is the page's own box in the placeholder colour. The
// bitmap and the text layer are made independently, so text can be selected before the page is
// drawn. A drawing goes into a fresh bitmap that replaces the shown one only when complete:
// redrawing at a new zoom never blanks the page in between. A page whose drawing outlasts
// WORK_LIMIT_MS is given up and says so; it is not tried again while the document stays open.

import { bitmapScale, containerSize, isFresh } from './space.js';
import { isCancellation } from './pdfjs.js';
import { recognisedContent } from './ocrlayer.js';

/**
 * @typedef {object} Page
 * @property {number} num 1-based
 * @property {number} w @property {number} h size in PDF space
 * @property {any} proxy the engine's page; null until it has arrived
 * @property {HTMLElement} el the page container
 * @property {HTMLCanvasElement} bitmap
 * @property {HTMLElement} textLayer
 * @property {number} renderedScale zoom of the bitmap; 0 = not drawn
 * @property {number} textScale zoom of the text layer; 0 = not built
 * @property {any} task the drawing under way (cancellable) or null
 * @property {any} textTask the text-layer build under way (cancellable) or null
 * @property {any} textBuilder the engine's builder of the current text layer, for re-layout
 * @property {boolean} sized whether w and h are the page's own (else the size of another page,
 *   until the engine gives this one's)
 * @property {boolean} tooComplex its drawing outlasted the limit: it is not drawn again
 * @property {boolean} textTooComplex its text outlasted the limit: it has no text layer
 * @property {number} top where its container is placed in the column, px; -1 before it is
 * @property {string} fitted the size and zoom its container was last sized for
 */

/**
 * The longest a page's drawing or text layer may take. A few hundred bytes of PDF can ask for a
 * drawing that never ends (forms drawing forms, thousands of levels down), with memory growing
 * all along; the other pages wait behind it in the engine.
 */
export const WORK_LIMIT_MS = 8000;
/** The text a page given up shows in its box. */
export const TOO_COMPLEX = 'Pagina troppo complessa';

/** @returns {HTMLCanvasElement} an empty bitmap that takes no memory */
function emptyBitmap() {
  const canvas = document.createElement('canvas');
  canvas.className = 'pdf-bitmap';
  canvas.width = 0;
  canvas.height = 0;
  return canvas;
}

/** Resizing to 0 × 0 is what actually gives a bitmap's memory back; dropping it waits for GC. */
function release(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

/**
 * A page entry with its container, which is the placeholder until the page is drawn. The bitmap
 * and the text layer join the container when the page is first drawn near the view: a long
 * document lays out one box a page instead of four.
 * @param {number} num @param {any} proxy the engine's page, or null until it is asked
 * @param {number} w @param {number} h its size, or the size it is given until it arrives
 * @returns {Page}
 */
export function newPage(num, proxy, w, h) {
  const el = document.createElement('div');
  el.className = 'pdf-page';
  el.dataset.page = String(num);
  const textLayer = document.createElement('div');
  textLayer.className = 'pdf-text';
  return {
    num,
    w,
    h,
    proxy,
    el,
    bitmap: emptyBitmap(),
    textLayer,
    renderedScale: 0,
    textScale: 0,
    task: null,
    textTask: null,
    textBuilder: null,
    sized: proxy !== null,
    tooComplex: false,
    textTooComplex: false,
    top: -1,
    fitted: '',
  };
}

/**
 * Sizes the container at a zoom. The text layer positions and sizes its runs from
 * --scale-factor, so it follows at once, before any rebuild.
 * @param {Page} page @param {number} scale
 */
export function sizePage(page, scale) {
  const { width, height } = containerSize(page.w, page.h, scale);
  const { style } = page.el;
  style.width = `${width}px`;
  style.height = `${height}px`;
  style.setProperty('--scale-factor', String(scale));
}

/** @param {Page} page @param {number} scale @returns {boolean} whether `draw` would start a drawing */
export function wantsDrawing(page, scale) {
  return !!page.proxy && !page.task && !page.tooComplex && !isFresh(page.renderedScale, scale);
}

/** @param {Page} page @param {number} scale @returns {boolean} whether `buildText` would do anything */
export function wantsText(page, scale) {
  return !!page.proxy && !page.textTask && !page.textTooComplex && !isFresh(page.textScale, scale);
}

/**
 * Cancels a job that outlasts WORK_LIMIT_MS, unless it ended first.
 * @param {{cancel: () => void}} task @param {() => boolean} running whether it still runs
 * @param {() => void} onLimit called once it was given up
 * @returns {() => void} stops the clock
 */
function limit(task, running, onLimit) {
  const timer = window.setTimeout(() => {
    if (!running()) return;
    onLimit();
    task.cancel();
  }, WORK_LIMIT_MS);
  return () => clearTimeout(timer);
}

/** Shows, in the page's box, that the page was given up. @param {Page} page */
function showTooComplex(page) {
  if (page.el.querySelector('.pdf-page-note')) return;
  const note = document.createElement('p');
  note.className = 'pdf-page-note';
  note.textContent = TOO_COMPLEX;
  page.el.append(note);
}

/**
 * Starts drawing the page at a zoom, unless its bitmap is fresh or a drawing is under way.
 * @param {Page} page
 * @param {number} scale the target zoom
 * @param {number} ratio device pixels per display pixel (already capped)
 * @returns {Promise<boolean>} whether this call's drawing is now shown; never fails
 */
export function draw(page, scale, ratio) {
  if (!wantsDrawing(page, scale)) return Promise.resolve(false);
  // A huge page is drawn at a lower resolution and stretched: its bitmap keeps to the budget.
  const viewport = page.proxy.getViewport({ scale: bitmapScale(page.w, page.h, scale, ratio) });
  const bitmap = emptyBitmap();
  bitmap.width = Math.round(viewport.width);
  bitmap.height = Math.round(viewport.height);
  // Opaque: the page is white anyway, and compositing without alpha is cheaper. Kept in main
  // memory (willReadFrequently), as the engine does with its own canvases: a page is drawn once
  // and then only shown, and a surface on the graphics device per page made every scroll frame
  // several times slower where that device is emulated in software.
  const canvasContext = bitmap.getContext('2d', { alpha: false, willReadFrequently: true });
  const task = page.proxy.render({ canvasContext, viewport });
  page.task = task;
  const stopClock = limit(
    task,
    () => page.task === task,
    () => {
      page.tooComplex = true;
      showTooComplex(page);
    },
  );
  return task.promise
    .then(
      () => {
        if (page.task !== task) {
          release(bitmap);
          return false;
        }
        release(page.bitmap);
        if (page.bitmap.parentNode) page.bitmap.replaceWith(bitmap);
        else page.el.prepend(bitmap);
        // Shown for the first time since the placeholder: it fades in over it.
        if (!page.el.classList.contains('drawn')) bitmap.classList.add('appearing');
        page.bitmap = bitmap;
        page.renderedScale = scale;
        page.el.classList.add('drawn');
        return true;
      },
      (err) => {
        release(bitmap);
        if (!isCancellation(err)) console.error(`Pagina ${page.num}: disegno non riuscito`, err);
        return false;
      },
    )
    .finally(() => {
      stopClock();
      if (page.task === task) page.task = null;
    });
}

/**
 * Starts building the selectable text layer at a zoom, unless it is fresh or a build is under
 * way. The runs are laid out without the device ratio: they follow the container, not pixels.
 * A layer already built is laid out again in place instead of being rebuilt, so a selection made
 * in it survives the zoom; that takes no time, and no build is started.
 * A page with recognised words has its layer built from them instead of the engine's text.
 * @param {Page} page @param {number} scale @param {any} lib the engine library
 * @param {import('./scanned.js').PageWords|null} [recognised] the page's recognised words
 * @returns {Promise<void>|null} the build started, which never fails; null when none was
 */
export function buildText(page, scale, lib, recognised = null) {
  if (!wantsText(page, scale)) return null;
  if (page.textBuilder && page.textScale > 0) {
    page.textBuilder.update({ viewport: page.proxy.getViewport({ scale }) });
    page.textScale = scale;
    return null;
  }
  const job = { layer: null, cancelled: false };
  const task = {
    cancel() {
      job.cancelled = true;
      job.layer?.cancel();
    },
  };
  page.textTask = task;
  const stopClock = limit(
    task,
    () => page.textTask === task,
    () => {
      page.textTooComplex = true;
    },
  );
  return (async () => {
    if (!page.textLayer.parentNode) page.el.append(page.textLayer);
    page.textLayer.replaceChildren();
    // Streamed, not fetched whole: cancelling the layer stops the engine's extraction too, so a
    // page that a scroll carried past leaves no work queued in front of the pages in view.
    job.layer = new lib.TextLayer({
      textContentSource: recognised ? recognisedContent(recognised, page.proxy) : page.proxy.streamTextContent(),
      container: page.textLayer,
      viewport: page.proxy.getViewport({ scale }),
    });
    // The engine sizes the layer by its own rounding; the container's is the one that counts.
    page.textLayer.style.width = '';
    page.textLayer.style.height = '';
    await job.layer.render();
    if (job.cancelled) return;
    page.textBuilder = job.layer;
    page.textScale = scale;
  })()
    .catch((err) => {
      if (!job.cancelled && !isCancellation(err)) console.error(`Pagina ${page.num}: testo non riuscito`, err);
    })
    .finally(() => {
      stopClock();
      if (page.textTask === task) page.textTask = null;
    });
}

/**
 * Forgets the page's text layer, so the next build makes it again (its recognised words came).
 * @param {Page} page
 */
export function dropText(page) {
  page.textTask?.cancel();
  page.textTask = null;
  page.textLayer.replaceChildren();
  page.textBuilder = null;
  page.textScale = 0;
  page.textTooComplex = false;
}

/** @param {Page} page @returns {boolean} whether it holds a bitmap, a text layer or work under way */
export function isLoaded(page) {
  return page.bitmap.width > 0 || page.textLayer.firstChild !== null || !!page.task || !!page.textTask;
}

/**
 * Back to the placeholder: cancels the work under way, releases the bitmap, empties the text
 * layer. A page leaving the near range is cancelled even mid-drawing, so that a fast scroll
 * through a long document does not queue a drawing for every page it passed.
 * @param {Page} page
 */
export function unload(page) {
  if (!isLoaded(page)) return;
  page.task?.cancel();
  page.task = null;
  page.textTask?.cancel();
  page.textTask = null;
  release(page.bitmap);
  page.textLayer.replaceChildren();
  page.textBuilder = null;
  page.renderedScale = 0;
  page.textScale = 0;
  page.el.classList.remove('drawn');
  // The engine keeps a drawn page's operations and fonts until told: a scroll through a long
  // document would otherwise hold them all.
  page.proxy?.cleanup();
}

// The drawing scheduler of the page column: which of the pages near the view start their drawing
// and text layer, and when; unloading the ones that went away; the engine's clean-up once the
// view stays. It knows pages, not where they are: the viewer tells it the near pages in order.

import { draw, buildText, unload, wantsDrawing, wantsText } from './pages.js';
import { deviceRatio } from './space.js';

/** @typedef {import('./pages.js').Page} Page */

/** How long the view stays, with nothing being drawn, before the engine frees its caches. */
const IDLE_MS = 1000;

/**
 * @typedef {object} Scheduler
 * @property {any} doc the engine document its pages come from
 * @property {any} lib the engine library (for the text layer)
 * @property {() => boolean} isPinching nothing starts during a pinch
 * @property {() => boolean} isMoving the view is still moving, or pages are still being asked
 *   of the engine: no clean-up yet
 * @property {number} cleanAfter pages let go before the engine is asked to clean up
 * @property {(num: number) => any} recognised a page's recognised words, or null
 * @property {Set<Page>} live pages that may hold a bitmap, a text layer or work under way
 * @property {Page[]} near the pages to keep drawn, the visible ones first
 * @property {number} visible how many of `near` are visible
 * @property {number} scale the zoom the near pages are drawn at
 * @property {Set<Page>} seen the near pages at the last frame
 * @property {Set<Page>} held the pages that may start work: near at the last two frames, or
 *   where the view stays
 * @property {number} frame the frame that looks at the near pages again; 0 when none
 * @property {number} idle the clean-up timer; 0 when none
 * @property {Promise<void>|null} cleaning the engine's clean-up under way: nothing starts
 * @property {number} released pages let go since the engine last cleaned up
 * @property {boolean} stopped the document was closed
 */

/**
 * @param {any} doc @param {any} lib
 * @param {object} hooks
 * @param {() => boolean} hooks.isPinching @param {() => boolean} hooks.isMoving
 * @param {number} [hooks.cleanAfter] @param {(num: number) => any} [hooks.recognised]
 * @returns {Scheduler}
 */
export function newScheduler(doc, lib, { isPinching, isMoving, cleanAfter = 1, recognised = () => null }) {
  return {
    doc,
    lib,
    isPinching,
    isMoving,
    cleanAfter,
    recognised,
    live: new Set(),
    near: [],
    visible: 0,
    scale: 0,
    seen: new Set(),
    held: new Set(),
    frame: 0,
    idle: 0,
    cleaning: null,
    released: 0,
    stopped: false,
  };
}

/**
 * Takes the pages now near the view: unloads the live ones that are not, and starts what the
 * near ones lack.
 *
 * While the user scrolls, a page starts being drawn only once it is still near at the next
 * frame: a page that a fast scroll carries past within a frame could never be seen drawn, and
 * its work would only slow every frame down. Moves made by the program (opening, zoom,
 * navigation, a resized pane) keep the view where it is, and their pages start at once.
 * @param {Scheduler} s
 * @param {Page[]} near the visible pages from the top, then the ones kept ready
 * @param {number} visible how many of them are visible
 * @param {boolean} settled the view stays where it is
 * @param {number} scale the zoom to draw them at
 */
export function plan(s, near, visible, settled, scale) {
  if (s.stopped) return;
  const keep = new Set(near);
  for (const page of s.live) if (!keep.has(page)) drop(s, page);
  s.near = near;
  s.visible = visible;
  s.scale = scale;
  if (settled) s.held = s.seen = keep;
  serve(s);
}

/**
 * A page goes back to its placeholder (it left the near range, or the column).
 * @param {Scheduler} s @param {Page} page
 */
export function drop(s, page) {
  if (!s.live.delete(page)) return;
  unload(page);
  s.released++;
}

/** Stops everything: every page unloaded, no timer or frame left. @param {Scheduler} s */
export function stop(s) {
  s.stopped = true;
  for (const page of s.live) unload(page);
  s.live.clear();
  s.near = [];
  if (s.frame) cancelAnimationFrame(s.frame);
  clearTimeout(s.idle);
  s.frame = s.idle = 0;
  s.cleaning = null;
}

/** @param {Scheduler} s @returns {boolean} a near page is being drawn, or the engine cleans up */
export function isBusy(s) {
  return s.near.some((p) => p.task || p.textTask) || s.cleaning !== null;
}

/** Looks at the near pages once a frame until all of them may start work. @param {Scheduler} s */
function watch(s) {
  if (s.frame) return;
  s.frame = requestAnimationFrame(() => {
    s.frame = 0;
    if (s.stopped) return;
    const seen = s.seen;
    s.seen = new Set(s.near);
    s.held = new Set(s.near.filter((p) => seen.has(p)));
    serve(s);
  });
}

/**
 * Starts what the near pages lack: the visible pages' drawings and text layers at once, those of
 * the pages kept ready above and below only when nothing of their kind is under way, so that
 * they never hold up a visible page; each one ending starts the next. During a pinch nothing is
 * started: the bitmaps are only stretched until it ends.
 * @param {Scheduler} s
 */
export function serve(s) {
  clearTimeout(s.idle);
  s.idle = 0;
  if (s.stopped || s.isPinching() || s.cleaning || !s.scale) return;
  const next = () => serve(s);
  let drawing = s.near.some((p) => p.task);
  let building = s.near.some((p) => p.textTask);
  let waiting = false;
  s.near.forEach((page, i) => {
    if (!s.held.has(page)) {
      waiting = true;
      return;
    }
    const inView = i < s.visible;
    if ((inView || !drawing) && wantsDrawing(page, s.scale)) {
      drawing = true;
      s.live.add(page);
      draw(page, s.scale, deviceRatio(window.devicePixelRatio)).then(next);
    }
    // A layer already built is only laid out again, at once; a new one waits for its turn.
    if (wantsText(page, s.scale) && (inView || page.textBuilder || !building)) {
      s.live.add(page);
      const build = buildText(page, s.scale, s.lib, s.recognised(page.num));
      if (build) {
        building = true;
        build.then(next);
      }
    }
  });
  if (waiting) watch(s);
  else if (!drawing && !building && !s.isMoving() && s.released >= s.cleanAfter) {
    s.idle = window.setTimeout(() => cleanUp(s), IDLE_MS);
  }
}

/**
 * Once the view has stayed with every near page done, lets the engine free what the pages let
 * go still hold on both threads (parsed pages, fonts, images): a scroll through a long document
 * would otherwise keep all of it. The engine forbids it while anything is drawn, so nothing is
 * started until it ends.
 * @param {Scheduler} s
 */
function cleanUp(s) {
  s.idle = 0;
  if (s.stopped || s.isMoving() || s.frame || [...s.live].some((p) => p.task || p.textTask)) return;
  s.released = 0;
  const cleaning = s.doc
    .cleanup()
    .catch((err) => console.error('Pulizia del PDF non riuscita', err))
    .finally(() => {
      if (s.cleaning !== cleaning) return;
      s.cleaning = null;
      serve(s);
    });
  s.cleaning = cleaning;
}

// The column as shown in the pane: the viewer's state, the column element sized to the scroll
// range, following the scroll (one to one for small moves, by the map for jumps, the scroll bar
// catching up once the wheel has been still a while), giving elements to the pages near the view, and asking the engine for
// the pages the view needs. The viewer's operations are built on these.

import * as space from './space.js';
import * as column from './column.js';
import * as keeper from './keeper.js';
import * as scheduler from './scheduler.js';

/** @typedef {import('./pages.js').Page} Page */

/** The viewer's state, shared with viewer.js: one document open at a time. */
export const v = {
  /** @type {HTMLElement|null} */
  scroll: null,
  /** @type {(scale: number) => void} */
  onZoom: () => {},
  /** @type {(page: Page) => void} called with every page given an element */
  onPage: () => {},
  /** @type {(docId: string, num: number) => any} a page's recognised words, or null */
  recognised: () => null,
  /** The engine library, once a document has been opened. */
  lib: null,
  /** The open engine document. */
  doc: null,
  /** @type {string|null} */
  docId: null,
  /** The open document's bytes, as given. @type {Blob|ArrayBuffer|Uint8Array|null} */
  bytes: null,
  /** Where every page lies. @type {import('./column.js').Column|null} */
  col: null,
  /** The engine's pages asked so far, by index; false for one that could not be had. @type {any[]} */
  proxies: [],
  /** The element the pages are placed in; its height is the scroll range. @type {HTMLElement|null} */
  sizer: null,
  /** Size last written to the sizer. */
  sizerHeight: -1,
  sizerWidth: -1,
  /** @type {import('./keeper.js').Keeper|null} */
  keeper: null,
  /** @type {import('./scheduler.js').Scheduler|null} */
  sched: null,
  /** The scroll offset `s` shows the content offset `y`: pages are placed from it. */
  anchor: { s: 0, y: 0 },
  /** The scroll offset last seen or set. */
  lastS: 0,
  scale: 1,
  /** Pan, Space, Ctrl+wheel and pinch on the pane. */
  gestures: { isPinching: () => false, reset: () => {} },
  /** One per open (or opening) document: aborting it gives the open up. @type {AbortController|null} */
  opening: null,
  /** Requests counted so that the last openDoc wins. */
  requests: 0,
  /** The timer that takes the scroll to have stopped; 0 when none. */
  rest: 0,
  /** The timer after which the scroll bar catches up with the view; 0 when none. */
  catchUp: 0,
  /** When the last scroll event came. */
  lastScroll: 0,
  /** Page sizes being asked of the engine, one batch at a time. */
  sizing: false,
  /** Fit to width is on: a resized pane fits again; a zoom asked by hand ends it. */
  fitting: false,
};

/** Pages below the view asked of a long document once the view's own are there. */
const SIZE_AHEAD = 3;
/**
 * Pages keep their elements up to KEPT_SCREENS pane heights above and below the view, but never
 * more than KEPT_MARGIN pages beyond the near ones on each side (tiny pages): scrolling by a
 * screen or two finds its pages in place, and the column holds a few dozen elements at most.
 */
const KEPT_SCREENS = 2;
const KEPT_MARGIN = 12;

/** @param {number} num @returns {boolean} whether the open document has this page */
export function exists(num) {
  return !!v.col && Number.isInteger(num) && num >= 1 && num <= v.col.count;
}

/** @returns {boolean} whether the pane is shown with a size: hidden, it has nothing to show */
export function hasSize() {
  return !!v.scroll && v.scroll.clientHeight > 0 && v.scroll.clientWidth > 0;
}

/** Lays the column out at the zoom if anything changed, and gives the scroll range its size. */
export function layout() {
  const col = /** @type {import('./column.js').Column} */ (v.col);
  column.layOut(col, v.scale);
  const height = column.scrollHeight(col.total);
  const width = col.widest + 2 * column.COLUMN_PAD;
  if (height !== v.sizerHeight) {
    v.sizer.style.height = `${height}px`;
    v.sizerHeight = height;
  }
  if (width !== v.sizerWidth) {
    // Wider pages scroll sideways; narrower ones are centred in the pane.
    v.sizer.style.width = `max(100%, ${width}px)`;
    v.sizerWidth = width;
  }
}

/** @returns {number} the content offset shown at the pane's top */
export function viewTop() {
  return column.offsetAt(v.anchor, v.scroll.scrollTop);
}

/**
 * Scrolls so that the pane's top shows a content offset (kept within the column): a jump, made
 * by the program. The scroll offset comes from the map; the pages are placed from it.
 * @param {number} y
 */
export function moveTo(y) {
  layout();
  const pane = v.scroll.clientHeight;
  const total = v.col.total;
  const target = Math.min(Math.max(0, total - pane), Math.max(0, y));
  const s = column.scrollFor(total, pane, target);
  v.scroll.scrollTop = s;
  const actual = v.scroll.scrollTop;
  v.anchor = { s: actual, y: target + (actual - s) };
  v.lastS = actual;
}

/**
 * Once the view rests, brings the scroll offset back to the one the map gives for what is
 * shown. Small scrolls move the content one to one, where the map of a compressed range would
 * move it several times as far; the scroll bar makes up the difference here, when nothing moves,
 * so that it keeps telling where the reader is and still reaches both ends. The content does not
 * move. A short document's offsets are the content's already: nothing to do.
 */
export function settle() {
  if (!v.col || !hasSize()) return;
  const s = v.scroll.scrollTop;
  const y = column.offsetAt(v.anchor, s);
  if (Math.abs(column.scrollFor(v.col.total, v.scroll.clientHeight, y) - s) >= 0.5) moveTo(y);
}

/** Draws the pages near the visible area and unloads the others; the view is taken to stay. */
export function updateVisible() {
  refresh(true);
}

/**
 * Follows the scroll, gives elements to the pages near the view (and only to them), unloads the
 * pages that left the near range and starts what the near ones lack. Cheap enough for every
 * scroll event: a search in the column, and work only on the few pages that have elements.
 * @param {boolean} settled the view stays where it is
 * @param {boolean} [stretching] during a pinch: pages are only placed and sized (new ones get
 *   elements, none loses its own), nothing is drawn or unloaded until it ends
 */
export function refresh(settled, stretching = false) {
  // A pane without a size shows nothing: nothing is laid out or drawn until it has one.
  if (!v.doc || !v.col || !hasSize()) return;
  layout();
  const col = v.col;
  const pane = v.scroll.clientHeight;
  const s = v.scroll.scrollTop;
  v.anchor = column.follow(v.anchor, v.lastS, s, col.total, pane, 2 * pane);
  v.lastS = s;
  const y = column.offsetAt(v.anchor, s);
  const range = column.rangeAt(col, y, pane);
  askSizes(range);
  const from = Math.max(
    1,
    range.first - space.OVERSCAN - KEPT_MARGIN,
    Math.min(range.first - space.OVERSCAN, column.pageFrom(col, y - KEPT_SCREENS * pane)),
  );
  const to = Math.min(
    col.count,
    range.last + space.OVERSCAN + KEPT_MARGIN,
    Math.max(range.last + space.OVERSCAN, column.pageFrom(col, y + (KEPT_SCREENS + 1) * pane)),
  );
  const kept = stretching ? [...v.keeper.pages.keys()] : [];
  const made = keeper.keep(v.keeper, Math.min(from, ...kept), Math.max(to, ...kept), placeOf, v.scale);
  keeper.announce(v.keeper, made);
  // An overlay joining a page may have closed the document.
  if (!v.sched || !v.keeper || stretching) return;
  const near = space
    .nearOrder(range, col.count)
    .map((n) => v.keeper.pages.get(n))
    .filter(Boolean);
  scheduler.plan(v.sched, near, range.last - range.first + 1, settled, v.scale);
}

/**
 * Where a page goes in the column element, and at what size.
 * @param {number} num @returns {import('./keeper.js').Place}
 */
function placeOf(num) {
  const col = v.col;
  const i = num - 1;
  return {
    top: v.anchor.s + (col.tops[i] - v.anchor.y),
    w: col.ew[i],
    h: col.eh[i],
    sized: col.w[i] > 0,
    proxy: v.proxies[i] || null,
  };
}

/**
 * Asks the engine for the pages near the view that it has not given yet: the visible ones first,
 * then the ones kept ready, and once all of those are there, up to SIZE_AHEAD pages below the
 * view, for a reader going on down. Each page is taken as it arrives, so the first visible one
 * is drawn without waiting for the others: in a long flat page list the engine walks the whole
 * list for every page it is asked (a good part of a second per page on a busy machine), so only
 * the few pages the view needs are asked. When a size differs from the one standing in for it,
 * the column keeps the view's content where it was. A page the engine cannot give stays a
 * placeholder.
 * @param {{first: number, last: number}} range the visible pages
 */
function askSizes(range) {
  const doc = v.doc;
  if (v.sizing || !doc) return;
  const count = v.col.count;
  const missing = (n) => v.proxies[n - 1] === undefined;
  const nums = space.nearOrder(range, count).filter(missing);
  const below = range.last + space.OVERSCAN;
  for (let n = below + 1; !nums.length && n <= Math.min(count, below + SIZE_AHEAD); n++) {
    if (missing(n)) nums.push(n);
  }
  if (!nums.length) return;
  v.sizing = true;
  let left = nums.length;
  for (const num of nums) {
    doc
      .getPage(num)
      .then(
        (proxy) => v.doc === doc && takePage(num, proxy),
        (err) => {
          if (v.doc !== doc) return;
          v.proxies[num - 1] = false;
          console.error(`Pagina ${num}: dimensioni non lette`, err);
        },
      )
      .finally(() => {
        if (v.doc !== doc) return;
        if (--left === 0) v.sizing = false;
        updateVisible();
      });
  }
}

/**
 * Keeps an engine page that has arrived, and its size; the view's content stays where it was.
 * @param {number} num @param {any} proxy
 */
export function takePage(num, proxy) {
  const kept = keptView();
  v.proxies[num - 1] = proxy;
  const { width, height } = proxy.getViewport({ scale: 1 });
  if (column.setSize(v.col, num, width, height)) holdView(kept);
}

/** @returns {{num: number, offset: number}} the page at the pane's top and how far into it */
function keptView() {
  layout();
  const y = viewTop();
  const num = column.pageFrom(v.col, y);
  return { num, offset: y - v.col.tops[num - 1] };
}

/**
 * After sizes changed above or at the view, keeps showing the same content where it was.
 * @param {{num: number, offset: number}} kept from keptView before the change
 */
function holdView({ num, offset }) {
  layout();
  v.anchor = { s: v.scroll.scrollTop, y: v.col.tops[num - 1] + offset };
  if (!v.catchUp) settle();
}

/**
 * The page's box on screen: measured on its element when it has one, else where the column
 * places it.
 * @param {number} num @returns {{left: number, top: number, width: number, height: number}}
 */
export function boxOf(num) {
  const el = v.keeper?.pages.get(num)?.el;
  if (el) return el.getBoundingClientRect();
  layout();
  const i = num - 1;
  const pane = v.scroll.getBoundingClientRect();
  const width = Math.round(v.col.ew[i] * v.scale);
  const room = Math.max(v.scroll.clientWidth, v.col.widest + 2 * column.COLUMN_PAD) - 2 * column.COLUMN_PAD;
  return {
    left: pane.left + v.scroll.clientLeft + column.COLUMN_PAD + Math.max(0, (room - width) / 2) - v.scroll.scrollLeft,
    top: pane.top + v.scroll.clientTop + v.anchor.s + (v.col.tops[i] - v.anchor.y) - v.scroll.scrollTop,
    width,
    height: v.col.heights[i],
  };
}

// The page column as numbers: where every page lies at a zoom, which page is at an offset, and
// how the pane's scroll position maps to the column when the column is taller than a scroll
// range can be. Pure: a plain record of typed arrays in, numbers out; no page needs an element.
//
// Offsets: *content* offsets are in the column at its true height; *scroll* offsets are the
// pane's scrollTop. They are the same up to SCROLL_CAP; beyond it the scroll range is the cap and
// the two differ (see contentAt).

/** Space above the first page and below the last one (and on the sides). */
export const COLUMN_PAD = 16;
/** Space between two pages. */
export const PAGE_GAP = 16;
/**
 * Tallest scroll range the pane is given. An element taller than about 33.5 million pixels is
 * cut short by the web view, so a column of 100,000 pages (110 million pixels at 100 %) cannot be
 * laid out at its height: past this cap the scroll range is compressed.
 */
export const SCROLL_CAP = 16_000_000;
/**
 * At each end of a compressed range, this much scroll is the content one to one: the first and
 * last pages are read exactly as in a short document, and the pages in between share the rest.
 */
export const EDGE = 1_000_000;

/**
 * @typedef {object} Column
 * @property {number} count pages
 * @property {Float64Array} w @property {Float64Array} h each page's size in PDF space (0: unknown)
 * @property {number} scale the zoom it was laid out at
 * @property {Float64Array} tops content offset of each page's top (index 0 is page 1)
 * @property {Float64Array} heights each page's displayed height, whole pixels
 * @property {Float64Array} ew @property {Float64Array} eh each page's size as shown in PDF
 *   space: its own, or the one standing in for it (see sizeOf)
 * @property {number} total the column's true height, pads included
 * @property {number} widest the widest page's displayed width
 * @property {number} widestW the widest page's width in PDF space
 * @property {boolean} dirty sizes or zoom changed since it was laid out
 */

/**
 * A column of `count` pages, none known yet; lay it out before use.
 * @param {number} count @returns {Column}
 */
export function newColumn(count) {
  return {
    count,
    w: new Float64Array(count),
    h: new Float64Array(count),
    scale: 1,
    tops: new Float64Array(count),
    heights: new Float64Array(count),
    ew: new Float64Array(count),
    eh: new Float64Array(count),
    total: 2 * COLUMN_PAD,
    widest: 0,
    widestW: 0,
    dirty: true,
  };
}

/** @param {Column} col @param {number} num @returns {boolean} whether the page's own size is known */
export function isKnown(col, num) {
  return col.w[num - 1] > 0;
}

/**
 * Gives a page its own size.
 * @param {Column} col @param {number} num @param {number} w @param {number} h in PDF space
 * @returns {boolean} whether anything laid out changes (the page, or those standing in from it)
 */
export function setSize(col, num, w, h) {
  const i = num - 1;
  if (!(w > 0 && h > 0) || (col.w[i] === w && col.h[i] === h)) return false;
  const before = sizeOf(col, num);
  col.w[i] = w;
  col.h[i] = h;
  const changed = before.w !== w || before.h !== h;
  col.dirty ||= changed;
  return changed;
}

/**
 * The size a page is shown at: its own, or, until the engine gives it, that of the nearest known
 * page before it (page 1 is always known) — a long document is mostly one size throughout.
 * @param {Column} col @param {number} num @returns {{w: number, h: number}}
 */
export function sizeOf(col, num) {
  if (!col.dirty) return { w: col.ew[num - 1], h: col.eh[num - 1] };
  for (let i = num - 1; i >= 0; i--) if (col.w[i] > 0) return { w: col.w[i], h: col.h[i] };
  for (let i = num; i < col.count; i++) if (col.w[i] > 0) return { w: col.w[i], h: col.h[i] };
  return { w: 0, h: 0 };
}

/**
 * Lays every page out at a zoom: a pass over the sizes, fast enough for 100,000 pages per
 * zoom step (no element is touched).
 * @param {Column} col @param {number} scale
 */
export function layOut(col, scale) {
  if (!col.dirty && col.scale === scale) return;
  let w = 0;
  let h = 0;
  for (let i = 0; i < col.count && !w; i++) if (col.w[i] > 0) [w, h] = [col.w[i], col.h[i]];
  let y = COLUMN_PAD;
  let widest = 0;
  let widestW = 0;
  let lastW = -1;
  let lastH = -1;
  let pxH = 0;
  for (let i = 0; i < col.count; i++) {
    if (col.w[i] > 0) [w, h] = [col.w[i], col.h[i]];
    // Most pages share one size: its rounding is done once.
    if (w !== lastW || h !== lastH) {
      [lastW, lastH, pxH] = [w, h, Math.round(h * scale)];
      widest = Math.max(widest, Math.round(w * scale));
      widestW = Math.max(widestW, w);
    }
    col.tops[i] = y;
    col.heights[i] = pxH;
    col.ew[i] = w;
    col.eh[i] = h;
    y += pxH + PAGE_GAP;
  }
  col.total = col.count ? y - PAGE_GAP + COLUMN_PAD : 2 * COLUMN_PAD;
  col.widest = widest;
  col.widestW = widestW;
  col.scale = scale;
  col.dirty = false;
}

/**
 * The last page whose top is at or above a content offset (page 1 above the first page).
 * @param {Column} col @param {number} y @returns {number} a page number
 */
export function pageFrom(col, y) {
  let lo = 0;
  let hi = col.count - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (col.tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo + 1;
}

/**
 * The page whose extent holds a content offset, edges included (the upper page on a shared
 * edge); null in a gap or beyond the ends.
 * @param {Column} col @param {number} y @returns {number|null}
 */
export function pageAtOffset(col, y) {
  if (!col.count) return null;
  const num = pageFrom(col, y);
  const top = col.tops[num - 1];
  return y >= top && y <= top + col.heights[num - 1] ? num : null;
}

/**
 * The pages whose extent meets [y, y + height], edges included; pages 1 to 1 when none does.
 * @param {Column} col @param {number} y @param {number} height
 * @returns {{first: number, last: number}}
 */
export function rangeAt(col, y, height) {
  if (!col.count) return { first: 1, last: 1 };
  let first = pageFrom(col, y);
  if (col.tops[first - 1] + col.heights[first - 1] < y) first++;
  const last = pageFrom(col, y + height);
  return first <= last && first <= col.count ? { first, last } : { first: 1, last: 1 };
}

/** @param {number} total the column's true height @returns {number} the height the pane scrolls */
export function scrollHeight(total) {
  return Math.min(total, SCROLL_CAP);
}

/**
 * The scroll range's map to the column: one to one up to SCROLL_CAP; beyond it one to one over
 * EDGE at each end and linear in between, so the scroll bar reaches every page.
 * @param {number} total @param {number} pane the pane's height
 */
function ends(total, pane) {
  const sMax = Math.max(0, scrollHeight(total) - pane);
  const yMax = Math.max(0, total - pane);
  const edge = Math.min(EDGE, sMax / 4);
  return { sMax, yMax, edge };
}

/**
 * The content offset a scroll offset stands for, by the map alone (after a jump).
 * @param {number} total @param {number} pane @param {number} s
 */
export function contentAt(total, pane, s) {
  const { sMax, yMax, edge } = ends(total, pane);
  if (s <= 0) return 0;
  if (s >= sMax) return yMax;
  if (sMax === yMax) return s;
  if (s <= edge) return s;
  if (s >= sMax - edge) return yMax - (sMax - s);
  return edge + ((s - edge) * (yMax - 2 * edge)) / (sMax - 2 * edge);
}

/**
 * The scroll offset that stands for a content offset: contentAt's inverse, clamped to the range.
 * @param {number} total @param {number} pane @param {number} y
 */
export function scrollFor(total, pane, y) {
  const { sMax, yMax, edge } = ends(total, pane);
  if (y <= 0) return 0;
  if (y >= yMax) return sMax;
  if (sMax === yMax) return y;
  if (y <= edge) return y;
  if (y >= yMax - edge) return sMax - (yMax - y);
  return edge + ((y - edge) * (sMax - 2 * edge)) / (yMax - 2 * edge);
}

/**
 * @typedef {object} Anchor where the pages near the view are placed in the scroll range: the
 *   scroll offset `s` shows the content offset `y`, and a page lies at s + (its top − y).
 * @property {number} s @property {number} y
 */

/**
 * Follows a scroll from `prev` to `s`. A move of up to `near` pixels (wheel, arrow keys, a page
 * key, a pan) moves the content as much, from the anchor, so that reading is as in a short
 * document; a longer one (the scroll bar dragged, Home and End, a jump by the program) takes
 * the map's content offset, as do both ends of the range, which always show the column's ends.
 * The content offset stays within the column.
 * @param {Anchor} anchor @param {number} prev @param {number} s
 * @param {number} total @param {number} pane @param {number} near
 * @returns {Anchor} the anchor to place pages from (the same one while it holds)
 */
export function follow(anchor, prev, s, total, pane, near) {
  const { sMax, yMax } = ends(total, pane);
  if (Math.abs(s - prev) > near || s <= 0 || s >= sMax) return { s, y: contentAt(total, pane, s) };
  const y = anchor.y + (s - anchor.s);
  if (y < 0 || y > yMax) return { s, y: Math.min(yMax, Math.max(0, y)) };
  return anchor;
}

/** @param {Anchor} anchor @param {number} s @returns {number} the content offset shown at s */
export function offsetAt(anchor, s) {
  return anchor.y + (s - anchor.s);
}

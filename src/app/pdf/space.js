// The arithmetic of the PDF pane: zoom limits, freshness of a drawing, which pages are near the
// view, scroll targets, PDF space ↔ screen, and turning the screen rectangles of a text
// selection into one rectangle per line. Pure: numbers and plain records in, the same out.
//
// PDF space: the page at scale 1, origin at its top-left corner, y downward, in PDF units.
// A rectangle is {x, y, w, h}; a box on screen is {left, top, width, height} as measured.

export const MIN_SCALE = 0.25;
export const MAX_SCALE = 4;
/** Factor of the zoom buttons. */
export const ZOOM_STEP = 1.25;
/** Factor of one Ctrl+wheel step. */
export const WHEEL_STEP = 1.1;
/** Pages kept drawn above and below the visible ones. */
export const OVERSCAN = 1;
/** Relative zoom difference beyond which a page is drawn again. */
export const RESCALE_THRESHOLD = 0.2;
/** Beyond 2 device pixels per display pixel a bitmap only wastes memory. */
export const MAX_DEVICE_RATIO = 2;
/**
 * Most pixels a page's bitmap may hold (64 MB at 4 bytes a pixel): an A4 page at 400 % on a
 * display of 1 device pixel per pixel needs 8 million; a page of 200 inches a side at 100 % would
 * need 200 million. A larger page is drawn at a lower resolution and stretched to its box.
 */
export const MAX_BITMAP_PIXELS = 16 * 1024 * 1024;
/** Longest side of a page's bitmap: a canvas longer than this fails to draw at all. */
export const MAX_BITMAP_SIDE = 16384;
/** Width taken off the pane by fitWidth. */
export const FIT_MARGIN = 32;
/** Gap left above a page brought into view by scrollToPage. */
export const PAGE_TOP_OFFSET = 8;
/** A selection rectangle this thin (screen px) is an artefact of the selection, not text. */
export const MIN_RECT = 1.5;
/** Margin of the point-in-selection test: neither a finger nor a mouse is pixel-precise. */
export const HIT_MARGIN = 2;

/** @param {number} s @returns {number} s within MIN_SCALE…MAX_SCALE */
export function clampScale(s) {
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, s));
}

/**
 * Whether a drawing (or text layer) made at `made` can be shown, stretched, at `scale`.
 * @param {number} made zoom it was made at; 0 = not made
 * @param {number} scale current zoom
 */
export function isFresh(made, scale) {
  return made > 0 && Math.abs(scale / made - 1) <= RESCALE_THRESHOLD;
}

/** @param {number} dpr the display's device pixel ratio (may be missing) */
export function deviceRatio(dpr) {
  return Math.min(MAX_DEVICE_RATIO, dpr > 0 ? dpr : 1);
}

/**
 * The scale a page's bitmap is drawn at: the zoom times the device ratio, lowered when the
 * bitmap would hold more than MAX_BITMAP_PIXELS or a side longer than MAX_BITMAP_SIDE.
 * @param {number} w @param {number} h page size in PDF space
 * @param {number} scale @param {number} ratio device pixels per display pixel
 */
export function bitmapScale(w, h, scale, ratio) {
  const wanted = scale * ratio;
  const pixels = w * wanted * (h * wanted);
  const byArea = pixels > MAX_BITMAP_PIXELS ? wanted * Math.sqrt(MAX_BITMAP_PIXELS / pixels) : wanted;
  return Math.min(byArea, MAX_BITMAP_SIDE / Math.max(w, h));
}

/**
 * Size of a page's container at a zoom, in whole pixels.
 * @param {number} w @param {number} h page size in PDF space
 * @param {number} scale
 */
export function containerSize(w, h, scale) {
  return { width: Math.round(w * scale), height: Math.round(h * scale) };
}

/**
 * The pages to keep drawn, in the order they are served: the visible ones from the top, then the
 * OVERSCAN pages below and above them, nearest first; only pages the document has.
 * @param {{first: number, last: number}} range @param {number} count pages in the document
 * @returns {number[]}
 */
export function nearOrder({ first, last }, count) {
  const order = [];
  for (let n = first; n <= last; n++) order.push(n);
  for (let k = 1; k <= OVERSCAN; k++) order.push(last + k, first - k);
  return order.filter((n) => n >= 1 && n <= count);
}

/**
 * How long a scroll must send no event to count as stopped: `least`, or half as long again as
 * the gap between its last two events when they come further apart (a busy window sends one a
 * frame, however slow its frames), but never more than `most`.
 * @param {number} gap ms between the last two scroll events (huge after a rest)
 * @param {number} least @param {number} most
 */
export function restDelay(gap, least, most) {
  return Math.min(most, Math.max(least, 1.5 * gap));
}

/**
 * The scroll position that centres a rectangle of a page vertically, kept within the content.
 * @param {object} o
 * @param {number} o.pageTop top of the page in scroll-content space
 * @param {number} o.displayedHeight the page container's height as shown
 * @param {number} o.h the page's height in PDF space
 * @param {{y: number, h: number}} o.rect in PDF space
 * @param {number} o.paneHeight
 * @param {number} o.contentHeight the scroll height
 */
export function rectScrollTop({ pageTop, displayedHeight, h, rect, paneHeight, contentHeight }) {
  const y = pageTop + (rect.y + rect.h / 2) * (displayedHeight / h);
  const max = Math.max(0, contentHeight - paneHeight);
  return Math.min(max, Math.max(0, y - paneHeight / 2));
}

/**
 * A rectangle in PDF space of a page, on screen. The factors come from the box as displayed,
 * not from the nominal zoom: the container is rounded to whole pixels, and on a tall page the
 * difference would add up towards the bottom.
 * @param {{left: number, top: number, width: number, height: number}} box the page on screen
 * @param {{w: number, h: number}} size the page in PDF space
 * @param {{x: number, y: number, w: number, h: number}} rect
 */
export function pdfRectToScreen(box, size, rect) {
  const fx = box.width / size.w;
  const fy = box.height / size.h;
  return { x: box.left + rect.x * fx, y: box.top + rect.y * fy, w: rect.w * fx, h: rect.h * fy };
}

/**
 * A screen point in PDF space of a page; points off the page give coordinates off the page.
 * @param {{left: number, top: number, width: number, height: number}} box
 * @param {{w: number, h: number}} size
 * @param {number} px @param {number} py
 */
export function screenPointToPdf(box, size, px, py) {
  return { x: (px - box.left) / (box.width / size.w), y: (py - box.top) / (box.height / size.h) };
}

/** @param {{left: number, top: number, width: number, height: number}} box edges included */
export function boxContains(box, px, py) {
  return px >= box.left && px <= box.left + box.width && py >= box.top && py <= box.top + box.height;
}

/**
 * Whether a rectangle of a selection (as the screen gives it) counts as text on the page: wider
 * and taller than MIN_RECT, and overlapping the page's box vertically. A selection running onto
 * later pages thus keeps only the rectangles of the page where it begins.
 * @param {{left: number, top: number, width: number, height: number}} r
 * @param {{top: number, height: number}} pageBox
 */
export function keepSelectionRect(r, pageBox) {
  return (
    r.width > MIN_RECT && r.height > MIN_RECT && r.top + r.height > pageBox.top && r.top < pageBox.top + pageBox.height
  );
}

/**
 * Merges rectangles into lines: the screen gives one per text run, and one line drawn as twenty
 * boxes side by side would be noise. Two rectangles share a line when their tops differ by less
 * than half the height of the one being added; a line keeps the y of its first rectangle.
 * @param {{x: number, y: number, w: number, h: number}[]} rects
 * @returns {{x: number, y: number, w: number, h: number}[]} top line first
 */
export function mergeLines(rects) {
  const sorted = [...rects].sort((a, b) => a.y - b.y || a.x - b.x);
  const lines = [];
  for (const r of sorted) {
    const line = lines.find((l) => Math.abs(l.y - r.y) < r.h / 2);
    if (!line) {
      lines.push({ x: r.x, y: r.y, w: r.w, h: r.h });
      continue;
    }
    const right = Math.max(line.x + line.w, r.x + r.w);
    line.x = Math.min(line.x, r.x);
    line.w = right - line.x;
    line.h = Math.max(line.h, r.h);
  }
  return lines;
}

/**
 * Whether a point falls within any rectangle grown by a margin on all sides, edges included.
 * @param {{left: number, top: number, width: number, height: number}[]} rects
 * @param {number} px @param {number} py @param {number} margin
 */
export function pointInRects(rects, px, py, margin) {
  for (const r of rects) {
    if (
      px >= r.left - margin &&
      px <= r.left + r.width + margin &&
      py >= r.top - margin &&
      py <= r.top + r.height + margin
    ) {
      return true;
    }
  }
  return false;
}

/**
 * Position of a highlight box in percentages of its page, so that it follows every zoom by
 * itself.
 * @param {{x: number, y: number, w: number, h: number}} rect in PDF space
 * @param {{w: number, h: number}} size the page in PDF space
 */
export function percentBox(rect, size) {
  const pc = (v, of) => `${(v / of) * 100}%`;
  return { left: pc(rect.x, size.w), top: pc(rect.y, size.h), width: pc(rect.w, size.w), height: pc(rect.h, size.h) };
}

/**
 * The same position as the text of a style attribute, for many boxes written as one piece of
 * markup.
 * @param {{x: number, y: number, w: number, h: number}} rect in PDF space
 * @param {{w: number, h: number}} size the page in PDF space
 */
export function percentStyle(rect, size) {
  const { left, top, width, height } = percentBox(rect, size);
  return `left:${left};top:${top};width:${width};height:${height}`;
}

/**
 * The product of two affine transforms [a, b, c, d, e, f] as the engine composes them: m2 is
 * applied first, then m1.
 * @param {number[]} m1 @param {number[]} m2 @returns {number[]}
 */
export function multiplyTransforms(m1, m2) {
  return [
    m1[0] * m2[0] + m1[2] * m2[1],
    m1[1] * m2[0] + m1[3] * m2[1],
    m1[0] * m2[2] + m1[2] * m2[3],
    m1[1] * m2[2] + m1[3] * m2[3],
    m1[0] * m2[4] + m1[2] * m2[5] + m1[4],
    m1[1] * m2[4] + m1[3] * m2[5] + m1[5],
  ];
}

// Brings a node's source back into view and flashes boxes over the passage for a moment. The
// highlight is a reminder, not a state: timers, not the end of an animation, take it away, so
// it goes out even when the animation cannot run (window in the background, reduced motion).

import { isSized, pageElement, pageSize, scrollToPage, scrollToRect, whenSized } from './viewer.js';
import { percentBox } from './space.js';

/** How long the highlight stays fully lit. */
export const FLASH_MS = 1200;
/** Length of the fade-out; equals the layer's opacity transition in pdf.css. */
export const FADE_MS = 600;

/** @type {HTMLElement|null} */
let layer = null;
/** @type {number[]} */
let timers = [];
/** Counts the sources asked for, so that one waiting for its page's size shows only if still last. */
let asked = 0;

/**
 * Shows a source: scrolls its first rectangle into the middle of the pane and flashes its boxes.
 * A source without rectangles (an imported project can carry one) brings its page into view.
 * The right document must already be open.
 * @param {{page: number, rects?: {x: number, y: number, w: number, h: number}[]}} source
 * @returns {boolean} false when the open document has no such page (nothing drawn, no scroll)
 */
export function showSource(source) {
  clearHighlights();
  const num = source?.page;
  if (!pageSize(num)) return false;
  // A page of a long document may not know its own size yet: boxes placed on another size
  // would cover the wrong lines. Its place comes first, the passage once the size is known.
  if (!isSized(num)) {
    const ticket = asked;
    scrollToPage(num);
    whenSized(num).then((ok) => {
      if (ok && ticket === asked) flash(source);
    });
    return true;
  }
  flash(source);
  return true;
}

/**
 * Scrolls the passage into view and lights its boxes over the page. The page has an element
 * once it is in view: one away from the view has none.
 * @param {{page: number, rects?: {x: number, y: number, w: number, h: number}[]}} source
 */
function flash(source) {
  const size = pageSize(source.page);
  if (!size) return;
  const rects = Array.isArray(source.rects) ? source.rects.filter(isRect) : [];
  if (!rects.length) {
    scrollToPage(source.page);
    return;
  }
  scrollToRect(source.page, rects[0]);
  const pageEl = pageElement(source.page);
  if (!pageEl) return;
  const el = document.createElement('div');
  el.className = 'pdf-highlight';
  for (const r of rects) {
    const box = document.createElement('div');
    box.className = 'pdf-highlight-box';
    Object.assign(box.style, percentBox(r, size));
    el.append(box);
  }
  // Above the bitmap, below the text layer: the passage stays selectable through it.
  const text = pageEl.querySelector('.pdf-text');
  if (text) text.before(el);
  else pageEl.append(el);
  layer = el;
  timers = [
    window.setTimeout(() => el.classList.add('fading'), FLASH_MS),
    window.setTimeout(() => {
      el.remove();
      if (layer === el) layer = null;
    }, FLASH_MS + FADE_MS),
  ];
}

/** Cancels the pending timers and removes the current highlight at once. */
export function clearHighlights() {
  asked++;
  for (const t of timers) clearTimeout(t);
  timers = [];
  layer?.remove();
  layer = null;
}

/** @param {any} r @returns {boolean} a rectangle with finite numbers (stored data may be odd) */
function isRect(r) {
  return r && [r.x, r.y, r.w, r.h].every(Number.isFinite);
}

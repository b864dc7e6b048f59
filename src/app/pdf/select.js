// The text selection over the PDF pages, read as a source reference: the document, the page
// where it begins, one rectangle per line in PDF space (so it holds at any zoom) and the text.

import { currentDocId, screenToPdf } from './viewer.js';
import { HIT_MARGIN, keepSelectionRect, mergeLines, pointInRects } from './space.js';

/** @returns {Range|null} the first range of a non-collapsed selection */
function selectedRange() {
  const sel = document.getSelection();
  if (!sel || sel.isCollapsed || sel.rangeCount === 0) return null;
  return sel.getRangeAt(0);
}

/** @param {Node} node @returns {HTMLElement|null} the page container holding it */
function pageOfNode(node) {
  const el = node.nodeType === 1 ? /** @type {Element} */ (node) : node.parentElement;
  return /** @type {HTMLElement|null} */ (el?.closest('.pdf-page[data-page]') ?? null);
}

/**
 * The current selection as a SourceRef, or null when there is no usable selection inside a
 * PDF page: nothing selected, only white space, a start outside the pages, no rectangle left.
 * A selection running onto later pages keeps the whole text but only the first page's lines.
 * @returns {{docId: string, page: number, rects: {x: number, y: number, w: number, h: number}[], text: string}|null}
 */
export function getSelectionRef() {
  const range = selectedRange();
  if (!range) return null;
  const text = document.getSelection().toString().trim();
  if (!text) return null;
  // The range's start is the earlier end in reading order, whichever way the user dragged.
  const pageEl = pageOfNode(range.startContainer);
  const docId = currentDocId();
  if (!pageEl || !docId) return null;
  const page = Number(pageEl.dataset.page);
  const box = pageEl.getBoundingClientRect();
  const rects = [];
  for (const r of range.getClientRects()) {
    if (!keepSelectionRect(r, box)) continue;
    const a = screenToPdf(page, r.left, r.top);
    const b = screenToPdf(page, r.right, r.bottom);
    if (a && b) rects.push({ x: a.x, y: a.y, w: b.x - a.x, h: b.y - a.y });
  }
  if (!rects.length) return null;
  return { docId, page, rects: mergeLines(rects), text };
}

/**
 * Whether a screen point falls on the current selection, within HIT_MARGIN plus `extra` around
 * its rectangles as they are on screen (no filtering, no page limit).
 * @param {number} px @param {number} py
 * @param {number} [extra] added margin: 12 for pen and touch, which aim less precisely
 */
export function isPointInSelection(px, py, extra = 0) {
  const range = selectedRange();
  if (!range) return false;
  return pointInRects(range.getClientRects(), px, py, HIT_MARGIN + extra);
}

/** Removes the current text selection entirely (after its passage was dropped on the board). */
export function clearSelection() {
  document.getSelection()?.removeAllRanges();
}

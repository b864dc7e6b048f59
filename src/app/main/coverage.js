// Passages already on the board, marked on the open PDF's pages in their node's border colour,
// and counted after each document's pages in the rail. Everything comes from the nodes' sources:
// nothing is stored but the toggle. Every board change redraws them, once a frame.

import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as viewport from '../canvas/board.js';
import * as viewer from '../pdf/viewer.js';
import { countByDocument, pageMarks } from '../pdf/marks.js';
import { percentStyle } from '../pdf/space.js';
import { FROM_PDF_BORDER } from '../model.js';
import { nearPages } from './pdfnear.js';
import { showPdfPanel } from './workarea.js';
import { $, state } from './state.js';

export const COVERAGE_KEY = 'tramelot.coverage';

/** A press that moves further than this (px) before its click was a pan or a selection. */
const CLICK_SLOP = 4;

/** @typedef {import('../pdf/marks.js').Mark} Mark */

/** Marks drawn on the open document's pages, by page number. @type {Map<number, {layer: HTMLElement, marks: Mark[]}>} */
const drawn = new Map();
let frame = 0;

/** @returns {boolean} whether marks are shown (default on) */
export function coverageOn() {
  try {
    return localStorage.getItem(COVERAGE_KEY) !== '0';
  } catch {
    return true;
  }
}

const colorOf = (node) => {
  const c = node?.style?.borderColor;
  return typeof c === 'string' && c.trim() ? c : FROM_PDF_BORDER;
};

/** Redraws the marks and the rail's counts at the next frame; cheap to call after every change. */
export function refreshCoverage() {
  frame ||= requestAnimationFrame(() => {
    frame = 0;
    applyCoverage();
  });
}

/** The open document's nodes with a source, by page, as of the last change of the board. */
let sources = { docId: /** @type {string|null} */ (null), byPage: /** @type {Map<number, object[]>} */ (new Map()) };

/** Redraws the marks and the rail's counts now. */
export function applyCoverage() {
  const records = state.current ? nodeView.allRecords() : [];
  writeCounts(countByDocument(records));
  const docId = viewer.currentDocId();
  // Only the nodes of the open document, by page: a page looks at its own nodes only.
  /** @type {Map<number, object[]>} */
  const byPage = new Map();
  if (docId !== null && coverageOn()) {
    for (const r of records) {
      if (r?.source?.docId !== docId || !Number.isInteger(r.source.page)) continue;
      const list = byPage.get(r.source.page);
      if (list) list.push(r);
      else byPage.set(r.source.page, [r]);
    }
  }
  sources = { docId, byPage };
  drawNear(true);
}

/**
 * Draws the marks of the pages near the view and removes the others'.
 * @param {boolean} changed the board changed since the last drawing: near pages are drawn again
 */
function drawNear(changed) {
  const { docId, byPage } = sources;
  const near = new Set(docId === null || !byPage.size ? [] : nearPages().filter((n) => byPage.has(n)));
  for (const [num, entry] of drawn) {
    if (!near.has(num) || entry.layer.parentNode !== viewer.pageElement(num)) {
      entry.layer.remove();
      drawn.delete(num);
    }
  }
  for (const num of near) {
    if (changed || !drawn.has(num)) drawPage(/** @type {string} */ (docId), num, byPage.get(num) ?? []);
  }
}

/** Whether two lists of marks draw the same boxes with the same titles. @param {Mark[]} a @param {Mark[]} b */
function sameBoxes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const p = a[i];
    const q = b[i];
    if (p.nodeId !== q.nodeId || p.color !== q.color || p.title !== q.title) return false;
    if (p.rect.x !== q.rect.x || p.rect.y !== q.rect.y || p.rect.w !== q.rect.w || p.rect.h !== q.rect.h) return false;
  }
  return true;
}

/** Colours as written in a mark's style, by the node's colour. @type {Map<string, string>} */
const markColors = new Map();

/**
 * A node's colour as it may stand in a style attribute: one the style engine takes for a colour
 * and that cannot end the declaration; any other is the default border colour.
 * @param {string} color
 */
function markColor(color) {
  let written = markColors.get(color);
  if (written === undefined) {
    written = /^[^;:"'<>{}\\]+$/.test(color) && CSS.supports('color', color) ? color : FROM_PDF_BORDER;
    markColors.set(color, written);
  }
  return written;
}

const ESCAPES = /** @type {Record<string, string>} */ ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' });
const escape = (s) => String(s).replace(/[&<>"]/g, (c) => ESCAPES[c]);

/** Draws one page's marks. @param {string} docId @param {number} num @param {object[]} nodes */
function drawPage(docId, num, nodes) {
  const el = viewer.pageElement(num);
  const size = viewer.pageSize(num);
  if (!el || !size) return;
  const marks = pageMarks(nodes, docId, num, size, colorOf);
  let entry = drawn.get(num);
  if (!marks.length) {
    entry?.layer.remove();
    drawn.delete(num);
    return;
  }
  if (entry && entry.layer.parentNode === el && sameBoxes(entry.marks, marks)) return;
  if (!entry || entry.layer.parentNode !== el) {
    entry?.layer.remove();
    const layer = document.createElement('div');
    layer.className = 'pdf-marks';
    el.append(layer);
    entry = { layer, marks };
    drawn.set(num, entry);
  }
  entry.marks = marks;
  // The boxes written as one piece of markup, parsed at once. The tooltip itself comes from the
  // pane (a mark lets the pointer through to the text).
  entry.layer.innerHTML = marks
    .map(
      ({ nodeId, rect, color, title }) =>
        `<div class="pdf-mark" data-node-id="${escape(nodeId)}" title="${escape(title)}" style="background-color:${markColor(color)};${percentStyle(rect, size)}"></div>`,
    )
    .join('');
}

/** Writes "· N note" after each rail item's page count. @param {Map<string, number>} counts */
function writeCounts(counts) {
  for (const item of $('doc-list').querySelectorAll('.doc-item')) {
    const n = counts.get(/** @type {HTMLElement} */ (item).dataset.id ?? '') ?? 0;
    let label = item.querySelector('.doc-notes');
    if (!n) {
      label?.remove();
      continue;
    }
    if (!label) {
      label = document.createElement('span');
      label.className = 'doc-notes';
      item.querySelector('.doc-pages')?.after(label);
    }
    const text = `· ${n} ${n === 1 ? 'nota' : 'note'}`;
    if (label.textContent !== text) label.textContent = text;
  }
}

/**
 * The mark under a point of the pane, the last drawn winning.
 * @param {number} x @param {number} y screen space
 * @returns {Mark|null}
 */
function markAt(x, y) {
  const num = viewer.pageAt(x, y);
  const entry = num === null ? null : drawn.get(num);
  if (!entry) return null;
  const p = viewer.screenToPdf(/** @type {number} */ (num), x, y);
  if (!p) return null;
  for (let i = entry.marks.length - 1; i >= 0; i--) {
    const { rect } = entry.marks[i];
    if (p.x >= rect.x && p.x <= rect.x + rect.w && p.y >= rect.y && p.y <= rect.y + rect.h) return entry.marks[i];
  }
  return null;
}

/** Selects a mark's node and centres it on the board. @param {string} id */
function goToNode(id) {
  if (!nodeView.getRecord(id)) return;
  showPdfPanel();
  nodeMarks.setSelection([id]);
  const box = nodeView.displayedBox(id);
  if (box) viewport.centerOn(box.x + box.w / 2, box.y + box.h / 2);
}

/** @param {boolean} on */
function setCoverage(on) {
  try {
    localStorage.setItem(COVERAGE_KEY, on ? '1' : '0');
  } catch (err) {
    console.error(err);
  }
  $('pdf-coverage').setAttribute('aria-pressed', String(on));
  applyCoverage();
}

/**
 * Wires the toggle, and the tooltip and click of marks. A mark lies under the text layer, so the
 * pane's own events are looked at: a click that selected no text and did not pan, over a mark,
 * goes to its node.
 * @param {AbortSignal} [signal]
 */
export function initCoverage(signal) {
  const scroll = $('pdf-scroll');
  const toggle = $('pdf-coverage');
  toggle.setAttribute('aria-pressed', String(coverageOn()));
  toggle.addEventListener('click', () => setCoverage(!coverageOn()), { signal });
  // Marks follow the view: the pages coming near get theirs, once a frame.
  let moved = 0;
  scroll.addEventListener(
    'scroll',
    () => {
      if (!sources.byPage.size) return;
      moved ||= requestAnimationFrame(() => {
        moved = 0;
        drawNear(false);
      });
    },
    { passive: true, signal },
  );
  let press = null;
  scroll.addEventListener('pointerdown', (e) => (press = { x: e.clientX, y: e.clientY }), { signal });
  scroll.addEventListener(
    'click',
    (e) => {
      const moved = !press || Math.hypot(e.clientX - press.x, e.clientY - press.y) > CLICK_SLOP;
      press = null;
      if (moved || e.button !== 0) return;
      const sel = document.getSelection();
      if (sel && !sel.isCollapsed && sel.toString().trim()) return;
      const mark = markAt(e.clientX, e.clientY);
      if (mark) goToNode(mark.nodeId);
    },
    { signal },
  );
  scroll.addEventListener(
    'pointermove',
    (e) => {
      if (e.buttons) return;
      const title = drawn.size ? (markAt(e.clientX, e.clientY)?.title ?? '') : '';
      if (scroll.title !== title) scroll.title = title;
    },
    { passive: true, signal },
  );
}

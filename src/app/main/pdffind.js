// Find in the open PDF: the field in the PDF pane's head, its count and its steps. The count
// grows while the pages' text is read in the background ("12 / 40…" then "12 / 41"); the hits
// are marked on the pages, the current one stronger, and a step centres it.

import * as viewer from '../pdf/viewer.js';
import { foldQuery } from '../pdf/findtext.js';
import { clearHits, drawPageHits, readAll, pageHits, showHits } from '../pdf/find.js';
import { stepIndex } from './searchtext.js';
import { $ } from './state.js';

/** @typedef {import('../pdf/find.js').Hit} Hit */

const f = {
  /** Raised by every new search: an older reading stops calling back. */
  ticket: 0,
  /** The document searched. @type {string|null} */
  docId: null,
  /** @type {Hit[]} in page order */
  hits: [],
  /** @type {Map<number, Hit[]>} */
  byPage: new Map(),
  /** Position of the current hit, −1 when none yet. */
  idx: -1,
  /** The page from which the first hit is taken: the one in view when typing began. */
  from: 1,
  /** Whether the background reading is still under way. */
  reading: false,
  /** Whether any page read so far holds any text. */
  anyText: false,
};

const field = () => /** @type {HTMLInputElement} */ ($('pdf-find-field'));

/**
 * The count label: empty for nothing to find, "3 / 41" (with "…" while pages are still read),
 * "nessuna", or "Nessun testo in questo PDF" for a document without text.
 */
function countText() {
  if (!foldQuery(field().value) || f.docId === null) return '';
  const more = f.reading ? '…' : '';
  if (f.hits.length === 0) {
    if (f.reading) return `0 / 0${more}`;
    return f.anyText ? 'nessuna' : 'Nessun testo in questo PDF';
  }
  return `${f.idx + 1} / ${f.hits.length}${more}`;
}

function showCount() {
  const label = $('pdf-find-count');
  label.textContent = countText();
  label.classList.toggle('empty', !f.reading && f.hits.length === 0 && label.textContent !== '');
  $('pdf-find-prev').disabled = f.hits.length === 0;
  $('pdf-find-next').disabled = f.hits.length === 0;
}

/** Centres the current hit. */
function reveal() {
  const hit = f.hits[f.idx];
  if (hit) viewer.scrollToRect(hit.page, hit.rects[0] ?? { x: 0, y: 0, w: 0, h: 0 });
}

/**
 * Searches the open document for the field's text, from the page in view. Hits are counted as
 * the pages' text comes; the first one at or after that page becomes current and is centred.
 */
export function runPdfFind() {
  const ticket = ++f.ticket;
  const folded = foldQuery(field().value);
  const doc = viewer.engineDoc();
  f.docId = viewer.currentDocId();
  f.hits = [];
  f.byPage = new Map();
  f.idx = -1;
  f.anyText = false;
  f.reading = false;
  f.from = Math.max(1, viewer.firstVisiblePage());
  clearHits();
  if (!folded || !doc || f.docId === null) {
    showCount();
    return;
  }
  f.reading = true;
  showCount();
  const docId = f.docId;
  // Label and marks follow the reading at most once a frame.
  let frame = 0;
  const paint = () => {
    frame = 0;
    if (ticket === f.ticket) showCount();
  };
  readAll(doc, docId, {
    polite: true,
    isCancelled: () => ticket !== f.ticket || viewer.engineDoc() !== doc,
    onPage: (num, text) => {
      if (text.text.trim()) f.anyText = true;
      const hits = pageHits(text, num, folded);
      if (!hits.length) return;
      f.hits.push(...hits);
      f.byPage.set(num, hits);
      let current = null;
      if (f.idx < 0 && num >= f.from) {
        f.idx = f.hits.length - hits.length;
        current = f.hits[f.idx];
        reveal();
      }
      drawPageHits(num, hits, current);
      frame ||= requestAnimationFrame(paint);
    },
  }).then((all) => {
    if (ticket !== f.ticket || !all) return;
    f.reading = false;
    // Nothing after the page in view: the search wraps to the first hit.
    if (f.idx < 0 && f.hits.length) {
      f.idx = 0;
      drawPageHits(f.hits[0].page, f.byPage.get(f.hits[0].page) ?? [], f.hits[0]);
      reveal();
    }
    showCount();
  });
}

/** @param {number} delta +1 next, −1 previous, wrapping */
export function stepPdfFind(delta) {
  if (f.hits.length === 0) return;
  const before = f.hits[f.idx];
  f.idx = stepIndex(Math.max(f.idx, delta > 0 ? -1 : 0), delta, f.hits.length);
  const now = f.hits[f.idx];
  if (before && before.page !== now.page) drawPageHits(before.page, f.byPage.get(before.page) ?? [], null);
  drawPageHits(now.page, f.byPage.get(now.page) ?? [], now);
  reveal();
  showCount();
}

/** A page of the open document was laid out: its hits are drawn on it, or a new document is searched. */
export function pdfPageShown(num) {
  if (viewer.currentDocId() !== f.docId) {
    if (num === 1 || f.docId !== null) runPdfFind();
    return;
  }
  const hits = f.byPage.get(num);
  if (hits) drawPageHits(num, hits, f.hits[f.idx] ?? null);
}

/** Empties the field and the marks. */
export function clearPdfFind() {
  field().value = '';
  runPdfFind();
}

/** The `searchPdf` command: focus the field with its text selected. */
export function focusPdfFind() {
  field().focus();
  field().select();
}

/** Redraws every hit (after the open document's pages were replaced). */
export function redrawPdfFind() {
  showHits(f.byPage, f.hits[f.idx] ?? null);
}

/**
 * Wires the field and its buttons.
 * @param {AbortSignal} [signal]
 */
export function initPdfFind(signal) {
  const input = field();
  input.addEventListener('input', () => runPdfFind(), { signal });
  input.addEventListener(
    'keydown',
    (e) => {
      // Every key typed here belongs to the field.
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        stepPdfFind(e.shiftKey ? -1 : 1);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        clearPdfFind();
        input.blur();
      }
    },
    { signal },
  );
  $('pdf-find-next').addEventListener('click', () => stepPdfFind(1), { signal });
  $('pdf-find-prev').addEventListener('click', () => stepPdfFind(-1), { signal });
}

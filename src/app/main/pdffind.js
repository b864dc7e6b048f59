// Find in the open PDF: the field in the PDF pane's head, its count and its steps. The count
// grows while the pages' text is read in the background ("12 / 40…" then "12 / 41"); the hits
// are marked on the pages, the current one stronger, and a step centres it.

import * as viewer from '../pdf/viewer.js';
import { compileQuery } from '../pdf/findtext.js';
import { bytesSource, clearHits, prepareReader, readAll, pageHits, releaseReader, showHits } from '../pdf/find.js';
import { warmTextReader } from '../pdf/textreader.js';
import { focusFindField, showFindCount, wireFindField } from '../ui/findfield.js';
import { nearPages } from './pdfnear.js';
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

/** @returns {import('../ui/findfield.js').FindControls} */
const controls = () => ({
  field: field(),
  count: $('pdf-find-count'),
  prev: /** @type {HTMLButtonElement} */ ($('pdf-find-prev')),
  next: /** @type {HTMLButtonElement} */ ($('pdf-find-next')),
});

/**
 * The count label: empty for nothing to find, "3 / 41" (with "…" while pages are still read),
 * "nessuna", or "Nessun testo in questo PDF" for a document without text.
 */
function countText() {
  if (!compileQuery(field().value) || f.docId === null) return '';
  const more = f.reading ? '…' : '';
  if (f.hits.length === 0) {
    if (f.reading) return `0 / 0${more}`;
    return f.anyText ? 'nessuna' : 'Nessun testo in questo PDF';
  }
  return `${f.idx + 1} / ${f.hits.length}${more}`;
}

function showCount() {
  const text = countText();
  showFindCount(controls(), text, { found: f.hits.length, empty: !f.reading && f.hits.length === 0 && text !== '' });
}

/** Draws the hits of the pages near the view, and only theirs. */
function syncHits() {
  /** @type {Map<number, Hit[]>} */
  const near = new Map();
  if (f.byPage.size) {
    for (const n of nearPages()) {
      const hits = f.byPage.get(n);
      if (hits) near.set(n, hits);
    }
  }
  showHits(near, f.hits[f.idx] ?? null);
}

/**
 * While pages are read, the count and the marks follow at most this often, four times a second:
 * every change of the window costs a frame, and where the compositor runs on the processor a
 * frame costs about as much as reading twenty pages.
 */
const READING_MS = 250;

/** The frame that follows a scroll or the reading with the marks and the count; 0 when none. */
let frame = 0;
/** When that frame last came. */
let lastFrame = 0;
/** The timer that holds the reading's next frame back; 0 when none. */
let held = 0;
/** Whether the current hit waits for that frame to be centred. */
let revealing = false;
function schedule() {
  frame ||= requestAnimationFrame((now) => {
    frame = 0;
    lastFrame = now;
    if (revealing) reveal();
    revealing = false;
    syncHits();
    showCount();
  });
}

/** The frame for pages read: at once for a hit to centre, else READING_MS after the last one. */
function scheduleReading() {
  if (frame) return;
  const wait = revealing ? 0 : lastFrame + READING_MS - performance.now();
  if (wait > 0) {
    held ||= setTimeout(() => {
      held = 0;
      schedule();
    }, wait);
    return;
  }
  clearTimeout(held);
  held = 0;
  schedule();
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
  const query = compileQuery(field().value);
  const doc = viewer.engineDoc();
  f.docId = viewer.currentDocId();
  f.hits = [];
  f.byPage = new Map();
  f.idx = -1;
  f.anyText = false;
  f.reading = false;
  f.from = Math.max(1, viewer.firstVisiblePage());
  revealing = false;
  clearHits();
  if (!query || !doc || f.docId === null) {
    releaseReader(viewer.docBytes());
    showCount();
    return;
  }
  f.reading = true;
  showCount();
  readAll(bytesSource(viewer.docBytes(), doc), f.docId, {
    isCancelled: () => ticket !== f.ticket || viewer.engineDoc() !== doc,
    onPage: (num, text) => {
      if (!f.anyText && /\S/.test(text.text)) f.anyText = true;
      const hits = pageHits(text, num, query);
      if (!hits.length) return;
      // One by one: a letter looked for on a long page can give more hits than a call takes arguments.
      for (const hit of hits) f.hits.push(hit);
      f.byPage.set(num, hits);
      // Centred at the next frame: moving the view starts drawings, which the count should not wait for.
      if (f.idx < 0 && num >= f.from) {
        f.idx = f.hits.length - hits.length;
        revealing = true;
      }
      scheduleReading();
    },
  })
    // The text could not be read to the end: the count stands at what was found.
    .catch((err) => {
      console.error('Testo del PDF non letto', err);
      return [];
    })
    .then((all) => {
      if (ticket !== f.ticket || !all) return;
      // Every page's text is kept: the reader's copy has nothing more to give.
      releaseReader();
      f.reading = false;
      // Nothing after the page in view: the search wraps to the first hit.
      if (f.idx < 0 && f.hits.length) {
        f.idx = 0;
        revealing = true;
      }
      syncHits();
      showCount();
      if (revealing) schedule();
    });
}

/** @param {number} delta +1 next, −1 previous, wrapping */
export function stepPdfFind(delta) {
  if (f.hits.length === 0) return;
  f.idx = stepIndex(Math.max(f.idx, delta > 0 ? -1 : 0), delta, f.hits.length);
  reveal();
  syncHits();
  showCount();
}

/** A page of the open document was laid out: its hits are drawn if near, or a new document is searched. */
export function pdfPageShown(num) {
  if (viewer.currentDocId() !== f.docId) {
    if (num === 1 || f.docId !== null) runPdfFind();
    return;
  }
  if (f.byPage.has(num)) schedule();
}

/** Empties the field and the marks. */
export function clearPdfFind() {
  field().value = '';
  runPdfFind();
}

/** The `searchPdf` command: focus the field with its text selected. */
export function focusPdfFind() {
  focusFindField(field());
}

/**
 * Wires the field and its buttons; the marks follow the view as it scrolls.
 * @param {AbortSignal} [signal]
 */
export function initPdfFind(signal) {
  wireFindField(controls(), { onInput: runPdfFind, onStep: stepPdfFind, onClear: clearPdfFind }, signal);
  // The reader's thread starts, and opens its copy of the document shown, as the field is
  // entered: the first search waits for neither.
  field().addEventListener(
    'focus',
    () => {
      warmTextReader();
      prepareReader(viewer.docBytes(), viewer.currentDocId(), viewer.engineDoc()?.numPages ?? 0);
    },
    { signal },
  );
  $('pdf-scroll').addEventListener(
    'scroll',
    () => {
      if (f.byPage.size) schedule();
    },
    { passive: true, signal },
  );
}

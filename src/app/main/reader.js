// The reader: composition root of the PDF side, the viewer with its zoom controls, the import of
// PDFs into the rail, and the drag of passages from the PDF onto the board. initReader reads as
// the order in which they are wired; each step is one call.

import * as viewer from '../pdf/viewer.js';
import { isPointInSelection } from '../pdf/select.js';
import { initImport } from './docs.js';
import { initDrop } from './drop.js';
import { initPdfFind, pdfPageShown } from './pdffind.js';
import { closeResults, initAllPdfs } from './pdfall.js';
import { menuOpen } from '../ui/contextmenu.js';
import { isTyping } from '../ui/typing.js';
import { initCoverage, refreshCoverage } from './coverage.js';
import { initRecognition, recognisedWords, recognitionPageShown } from './recognition.js';
import { $ } from './state.js';

/**
 * The viewer on the pane's scroll area, with the zoom value and buttons of the pane's head; the
 * find hits and the board's marks join each page of a document as it is shown.
 */
function wireViewer(signal) {
  const value = $('pdf-zoom-value');
  const fit = $('pdf-fit');
  viewer.initViewer($('pdf-scroll'), {
    onZoom: (scale) => {
      value.textContent = `${Math.round(scale * 100)}%`;
      fit.setAttribute('aria-pressed', String(viewer.isFitting()));
    },
    isPointInSelection: (x, y) => isPointInSelection(x, y),
    // A page gets its element as it comes near the view, and a new one each time it comes back.
    onPage: (page) => {
      pdfPageShown(page.num);
      refreshCoverage();
      recognitionPageShown(page.num);
    },
    recognised: recognisedWords,
    signal,
  });
  value.textContent = `${Math.round(viewer.zoom() * 100)}%`;
  $('pdf-zoom-in').addEventListener('click', () => viewer.zoomIn(), { signal });
  $('pdf-zoom-out').addEventListener('click', () => viewer.zoomOut(), { signal });
  fit.addEventListener('click', () => viewer.fitWidth(), { signal });
}

/** The results across PDFs lie under the pane's head, which takes more rows in a narrow pane. */
function followHeadHeight(signal) {
  const pane = $('pdf-pane');
  const head = /** @type {HTMLElement} */ (pane.querySelector('.pane-head'));
  const follow = new ResizeObserver(() => pane.style.setProperty('--pdf-head-height', `${head.offsetHeight}px`));
  follow.observe(head);
  signal?.addEventListener('abort', () => follow.disconnect(), { once: true });
}

/**
 * Esc closes the results across PDFs wherever the focus is (a result just dragged onto the
 * board, a page clicked), unless a text, a menu or a dialog takes the key, or a command did.
 */
function escapeClosesResults(signal) {
  document.addEventListener(
    'keydown',
    (e) => {
      if (e.key !== 'Escape' || e.defaultPrevented || $('pdf-results').hidden) return;
      if (isTyping(e.target) || menuOpen() || document.querySelector('dialog[open]')) return;
      closeResults();
    },
    { signal },
  );
}

/**
 * Wires the PDF side once at start-up, in this order: the viewer (its press on the page column
 * is seen before the drag's), the find field, the board's marks, the "+ PDF" import, the drag of passages onto the board.
 * @param {AbortSignal} [signal]
 */
export function initReader(signal) {
  wireViewer(signal);
  followHeadHeight(signal);
  initPdfFind(signal);
  initAllPdfs(signal);
  escapeClosesResults(signal);
  initCoverage(signal);
  initRecognition(signal);
  initImport(signal);
  initDrop(signal);
}

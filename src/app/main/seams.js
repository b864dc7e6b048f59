// Where the work area, the PDF viewer and the board plug into the controller. Each hook has a
// minimal default that keeps the static work screen sound until its real module is wired in
// through init(overrides).

import { documents } from '../store.js';
import { MIN_PANE } from '../constants.js';
import { state, $ } from './state.js';

/** @param {HTMLElement} el @returns {number} its width, 0 when it is not shown */
const shownWidth = (el) => (el ? el.offsetWidth : 0);

/**
 * Width in pixels of the PDF pane for a ratio of the usable width, or null when nothing can be
 * measured yet (the work screen is hidden).
 * @param {number} ratio
 * @param {number} usable the row's width minus the rail and the splitter
 * @returns {number|null}
 */
export function pdfPaneWidth(ratio, usable) {
  if (!(usable > 0)) return null;
  const min = usable > 2 * MIN_PANE ? MIN_PANE / usable : 0.5;
  return Math.round(Math.min(1 - min, Math.max(min, ratio)) * usable);
}

function applyRatio(ratio) {
  const usable = $('work-body').clientWidth - shownWidth($('rail')) - shownWidth($('splitter'));
  const width = pdfPaneWidth(ratio, usable);
  if (width !== null) $('pdf-pane').style.width = `${width}px`;
}

function showNoDoc() {
  $('pdf-scroll').hidden = true;
  $('pdf-placeholder').hidden = false;
  for (const item of document.querySelectorAll('.doc-item.active')) item.classList.remove('active');
}

async function renderDocs() {
  const list = state.current ? await documents.listByProject(state.current.id) : [];
  $('rail-empty').hidden = list.length > 0;
}

function initWorkArea() {
  // Keep the split when the row changes size (window resized, rail collapsed).
  new ResizeObserver(() => {
    if (!$('work').hidden) hooks.applyRatio(state.splitRatio);
  }).observe($('work-body'));
}

const nothing = () => {};
const nothingAsync = async () => {};

/**
 * The hooks the controller calls. Replace any of them through init(overrides).
 */
export const hooks = {
  /** Splitter, rail toggle and PDF panel toggle. */
  initWorkArea,
  /** The "+ PDF" button and its file picker. */
  initImport: nothing,
  /** The PDF viewer on #pdf-scroll, with its zoom label and buttons. */
  initViewer: nothing,
  /** The board and everything on it, with its menus and commands. */
  initBoard: nothing,
  /** @type {(ratio: number) => void} Sizes the PDF pane from a split ratio. */
  applyRatio,
  /** @type {() => Promise<void>} Closes the PDF open in the viewer and frees it. */
  closePdf: nothingAsync,
  /** Shows the empty PDF pane. */
  showNoDoc,
  /** @type {() => Promise<void>} Lists the open project's documents in the rail. */
  renderDocs,
  /** @type {() => Promise<void>} Fills the board from the store for the open project. */
  renderBoard: nothingAsync,
  /** @type {(id: string) => Promise<void>} Opens a document in the PDF pane. */
  openDoc: nothingAsync,
  /** Clears node, edge and group views, overview labels, search, groups and connect mode. */
  clearBoard: nothing,
  /** @type {(mode: 'edit'|'select') => void} Told when the cursor mode changes. */
  onCursorMode: nothing,
};

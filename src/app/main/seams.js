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

/**
 * Where the board's later parts plug in: groups, the clipboard, export, the shortcut editor,
 * printing, search, the overview labels and the PDF drop. Each is null until its module sets
 * it; the board's menus leave out an entry whose action is null rather than show a dead one,
 * and the board's operations call the others as `board.x?.()`. Delete an entry when its
 * module is imported directly.
 */
export const later = {
  // Groups and the open group.
  /** @type {null|((group: object) => void)} opens a group */
  enterFocus: null,
  /** @type {null|(() => void)} closes the open group */
  exitFocus: null,
  /** @type {null|((e: PointerEvent) => boolean)} whether a press falls inside the open group */
  insideFocused: null,
  /** @type {null|((record: object) => Promise<void>)} the open group adopts a new node */
  adottaSeInFocus: null,
  /** @type {null|(() => Promise<void>)} groups the selection */
  createGroupFromSelection: null,
  /** @type {null|((group: object) => Promise<void>)} dissolves a group and saves */
  ungroup: null,
  /** @type {null|((group: object) => Promise<void>)} asks for a new name */
  renameGroup: null,
  /** @type {null|((group: object, x: number, y: number, world?: {x: number, y: number}) => void)} */
  showGroupMenu: null,
  /** @type {null|((wx: number, wy: number) => object|null)} the group whose area holds a point */
  groupAt: null,
  /** @type {null|((wx: number, wy: number) => object|null)} the group whose label holds a point */
  labelAt: null,
  /** @type {null|((id: string) => void)} starts renaming a group's label in place */
  renameInline: null,
  /** @type {null|((groups: object[]) => void)} gives the group view its records */
  setGroups: null,
  /** @type {null|(() => void)} empties the group view */
  clearGroups: null,
  /** @type {null|((group: object) => void)} redraws one group after its record changed */
  updateGroup: null,
  /** @type {null|((id: string) => void)} removes one group's view */
  removeGroup: null,
  /** @type {null|((nodeId: string) => void)} refits the frame of a node's group */
  refitForNode: null,

  // Clipboard.
  /** @type {null|((records: object[]) => void)} */
  copyNodes: null,
  /** @type {null|(() => Promise<void>)} */
  pasteNodes: null,
  /** @type {() => boolean} */
  hasCopiedNodes: () => false,
  /** @type {null|((record: object) => void)} */
  copyStyle: null,
  /** @type {null|((records: object[]) => void)} */
  pasteStyle: null,
  /** @type {() => boolean} */
  hasCopiedStyle: () => false,

  // Export, shortcuts, printing.
  /** @type {null|(() => Promise<void>)} */
  exportProject: null,
  /** @type {null|(() => Promise<void>)} */
  exportProjectAs: null,
  /** @type {null|(() => void)} */
  openKeysDialog: null,
  /** @type {null|(() => void)} prints the flowchart of a board that has nodes */
  print: null,

  // Derived views.
  /** @type {null|(() => void)} redraws the overview labels at the next frame */
  refreshOverview: null,
  /** @type {null|(() => void)} runs the search again without moving the view */
  rerunSearch: null,
  /** @type {null|(() => void)} empties the search field and its marks */
  clearSearch: null,
};

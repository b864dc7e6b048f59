// The board's keyboard commands: the command table in its order, with labels and default keys,
// bound to their actions. The keymap holds the mechanics (signatures, the user's own keys, the
// one listener); the shortcut editor shows this same table.

import * as nodeView from '../canvas/node.js';
import { menuOpen } from '../ui/contextmenu.js';
import { isTyping } from '../ui/typing.js';
import { reportFailure } from '../ui/toast.js';
import { bind, defineCommands, initKeymap, openKeysDialog } from '../keymap.js';
import { canRedo, canUndo, redo, undo } from './undo.js';
import { stopConnecting } from './connectmode.js';
import { createNoteAtCenter, deleteNodes, duplicateNode, fitToView, selectedRecords } from './edit.js';
import { run } from './project.js';
import { focusSearch } from './search.js';
import { focusPdfFind } from './pdffind.js';
import { showPdfPanel } from './workarea.js';
import { currentDocId } from '../pdf/viewer.js';
import { copyNodes } from './clipboard.js';
import { createGroupFromSelection, ungroup } from './groups.js';
import { exitFocus } from './groupview.js';
import { exportProject } from './exportfile.js';
import { printBoard } from './print.js';
import { canReview, offerReview } from './study.js';
import { state } from './state.js';

/** The commands in table order, which is also the shortcut editor's order. */
export const COMMANDS = [
  { id: 'undo', label: 'Annulla', default: 'ctrl+z' },
  { id: 'redo', label: 'Ripeti', default: 'ctrl+shift+z' },
  { id: 'redoAlt', label: 'Ripeti (alternativa)', default: 'ctrl+y' },
  { id: 'search', label: 'Cerca nella lavagna', default: 'ctrl+f' },
  { id: 'searchPdf', label: 'Cerca nel PDF', default: 'ctrl+shift+f' },
  { id: 'newNote', label: 'Nuova nota', default: 'ctrl+shift+n' },
  { id: 'copy', label: 'Copia casella/selezione', default: 'ctrl+c' },
  { id: 'duplicate', label: 'Duplica la casella selezionata', default: 'ctrl+d' },
  { id: 'deleteSel', label: 'Elimina le caselle selezionate', default: 'delete' },
  { id: 'group', label: 'Raggruppa la selezione', default: 'ctrl+g' },
  { id: 'ungroup', label: 'Sciogli il gruppo', default: 'ctrl+shift+g' },
  { id: 'selectAll', label: 'Seleziona tutte le caselle', default: 'ctrl+a' },
  { id: 'fit', label: 'Adatta alla vista', default: 'ctrl+0' },
  { id: 'exportJson', label: 'Esporta il progetto', default: 'ctrl+e' },
  { id: 'print', label: 'Stampa il flowchart', default: 'ctrl+p' },
  { id: 'review', label: 'Ripasso a testi coperti', default: 'ctrl+r' },
  { id: 'closeFocus', label: 'Richiudi il gruppo aperto', default: 'escape' },
  { id: 'keys', label: 'Apri questa finestra', default: 'ctrl+k' },
];

const open = () => state.current !== null;
const selectedCount = () => (open() ? selectedRecords().length : 0);
const hasNodes = () => open() && nodeView.allRecords().length > 0;

/** The group Ctrl+Shift+G dissolves: the open one, else that of the first selected node. */
function currentGroup() {
  if (!open()) return null;
  const groups = state.projectGroups ?? [];
  if (state.focusedGroupId) return groups.find((g) => g.id === state.focusedGroupId) ?? null;
  const first = selectedRecords()[0];
  if (!first) return null;
  return groups.find((g) => Array.isArray(g.nodeIds) && g.nodeIds.includes(first.id)) ?? null;
}

/** @returns {boolean} whether a menu, a popover, a modal dialog or a review walk has the keyboard */
function blocked() {
  return state.studying || menuOpen() || document.querySelector('dialog[open]') !== null;
}

/** The actions and their active tests. */
function bindAll() {
  bind('undo', undo, () => open() && canUndo());
  bind('redo', redo, () => open() && canRedo());
  bind('redoAlt', redo, () => open() && canRedo());
  bind('search', focusSearch, open);
  bind(
    'searchPdf',
    () => {
      // A collapsed PDF panel comes back: its field cannot take the focus while hidden.
      showPdfPanel();
      focusPdfFind();
    },
    () => open() && currentDocId() !== null,
  );
  bind('newNote', () => run(createNoteAtCenter), open);
  bind(
    'copy',
    () => copyNodes(selectedRecords()),
    () => selectedCount() > 0,
  );
  bind(
    'duplicate',
    () => run(() => duplicateNode(selectedRecords()[0])),
    () => selectedCount() === 1,
  );
  bind(
    'deleteSel',
    () => run(() => deleteNodes(selectedRecords())),
    () => selectedCount() > 0,
  );
  bind(
    'group',
    () => run(createGroupFromSelection),
    () => selectedCount() >= 2,
  );
  bind(
    'ungroup',
    () => run(() => ungroup(currentGroup())),
    () => currentGroup() !== null,
  );
  bind('selectAll', () => nodeView.selectAll(), hasNodes);
  bind('fit', fitToView, hasNodes);
  bind('exportJson', () => run(() => exportProject()), open);
  bind('print', printBoard, open);
  bind('review', () => offerReview(), canReview);
  bind(
    'closeFocus',
    () => (state.connectingFrom ? stopConnecting() : exitFocus()),
    () => state.connectingFrom !== null || state.focusedGroupId !== null,
  );
  bind('keys', openKeysDialog);
}

/**
 * Declares the command table, binds every action and installs the one listener.
 * @param {AbortSignal} [signal]
 */
export function initKeys(signal) {
  defineCommands(COMMANDS);
  bindAll();
  initKeymap(blocked, {
    isTyping,
    onStoreFailure: (err) => reportFailure(err, 'Scorciatoia non salvata: vale fino alla chiusura dell’app'),
    signal,
  });
}

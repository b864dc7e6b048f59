// The board's keyboard commands: one table, one listener on the window (capture phase, so a
// shortcut arrives before the elements below it). A key is taken only when its command can run
// now; otherwise it stays with the web view. Keys typed into a text field belong to the writer,
// and in front of a menu, a popover or a dialog the keyboard belongs to them.

import * as nodeView from '../canvas/node.js';
import { menuOpen } from '../ui/contextmenu.js';
import { isTyping } from '../ui/typing.js';
import { canRedo, canUndo, redo, undo } from './undo.js';
import { stopConnecting } from './connect.js';
import { createNoteAtCenter, deleteNodes, duplicateNode, fitToView, selectedRecords } from './edit.js';
import { run } from './project.js';
import { later } from './seams.js';
import { state } from './state.js';

/**
 * The normalised text of a key combination: modifiers in the order ctrl, alt, shift (Meta counts
 * as Ctrl), then the key; a digit of the top row by its physical key, whatever Shift makes of it
 * on the layout. Null for a modifier alone.
 * @param {{key: string, code?: string, ctrlKey?: boolean, metaKey?: boolean, altKey?: boolean, shiftKey?: boolean}} e
 * @returns {string|null}
 */
export function signature(e) {
  const parts = [];
  if (e.ctrlKey || e.metaKey) parts.push('ctrl');
  if (e.altKey) parts.push('alt');
  if (e.shiftKey) parts.push('shift');
  const digit = /^Digit([0-9])$/.exec(e.code ?? '');
  const key = e.key === ' ' ? 'space' : digit ? digit[1] : String(e.key).toLowerCase();
  if (['control', 'shift', 'alt', 'meta'].includes(key)) return null;
  return [...parts, key].join('+');
}

const open = () => state.current !== null;
const selectedCount = () => (open() ? nodeView.selectedIds().length : 0);

/** @type {{id: string, key: string, run: () => unknown, enabled: () => boolean}[]} */
const COMMANDS = [
  { id: 'undo', key: 'ctrl+z', run: undo, enabled: () => open() && canUndo() },
  { id: 'redo', key: 'ctrl+shift+z', run: redo, enabled: () => open() && canRedo() },
  { id: 'redoAlt', key: 'ctrl+y', run: redo, enabled: () => open() && canRedo() },
  { id: 'newNote', key: 'ctrl+shift+n', run: () => run(createNoteAtCenter), enabled: open },
  {
    id: 'duplicate',
    key: 'ctrl+d',
    run: () => run(() => duplicateNode(selectedRecords()[0])),
    enabled: () => selectedCount() === 1,
  },
  { id: 'deleteSel', key: 'delete', run: () => run(() => deleteNodes(selectedRecords())), enabled: () => selectedCount() > 0 },
  { id: 'selectAll', key: 'ctrl+a', run: () => nodeView.selectAll(), enabled: () => open() && nodeView.allRecords().length > 0 },
  { id: 'fit', key: 'ctrl+0', run: fitToView, enabled: () => open() && nodeView.allRecords().length > 0 },
  {
    id: 'closeFocus',
    key: 'escape',
    run: () => (state.connectingFrom ? stopConnecting() : later.exitFocus?.()),
    enabled: () => state.connectingFrom !== null || (state.focusedGroupId !== null && later.exitFocus !== null),
  },
];

/** @returns {boolean} whether a menu, a popover or a modal dialog has the keyboard */
function blocked() {
  return menuOpen() || document.querySelector('dialog[open]') !== null;
}

/** @param {KeyboardEvent} e */
function onKey(e) {
  const sig = signature(e);
  if (sig === null) return;
  const command = COMMANDS.find((c) => c.key === sig);
  if (!command || isTyping(e.target) || isTyping(document.activeElement) || blocked() || !command.enabled()) return;
  e.preventDefault();
  e.stopPropagation();
  command.run();
}

/**
 * Installs the one listener of the board's commands.
 * @param {AbortSignal} [signal]
 */
export function initKeys(signal) {
  window.addEventListener('keydown', onKey, { capture: true, signal });
}

// Keyboard shortcuts: one table of commands, their keys, the user's own assignments and the one
// listener that runs them. The controller declares the commands and binds their actions; the
// shortcut editor shows this same table, so what it lists cannot drift from what the keys do.

import { openKeysDialog as openEditor } from './ui/keysdialog.js';

export const KEYMAP_KEY = 'tramelot.keymap';

const MODIFIER_KEYS = new Set(['control', 'shift', 'alt', 'meta']);
const MODIFIERS = ['ctrl', 'alt', 'shift'];

const SHOWN = {
  ctrl: 'Ctrl',
  alt: 'Alt',
  shift: 'Shift',
  escape: 'Esc',
  arrowup: '↑',
  arrowdown: '↓',
  arrowleft: '←',
  arrowright: '→',
  space: 'Spazio',
  delete: 'Canc',
  backspace: '⌫',
  enter: 'Invio',
};

/**
 * The one text of a key combination: modifiers in the order ctrl, alt, shift, then the key.
 * The top-row digits keep their digit whatever Shift makes of them on the layout in use.
 * @param {{key: string, code?: string, ctrlKey?: boolean, metaKey?: boolean, altKey?: boolean, shiftKey?: boolean}} e
 * @returns {string|null} null when only a modifier was pressed
 */
export function signature(e) {
  if (typeof e?.key !== 'string' || e.key === '') return null;
  const parts = [];
  // The Mac command key is the same gesture as Ctrl.
  if (e.ctrlKey || e.metaKey) parts.push('ctrl');
  if (e.altKey) parts.push('alt');
  if (e.shiftKey) parts.push('shift');
  let key;
  if (e.key === ' ') key = 'space';
  else if (typeof e.code === 'string' && /^Digit[0-9]$/.test(e.code)) key = e.code.slice(5);
  else key = e.key.toLowerCase();
  if (MODIFIER_KEYS.has(key)) return null;
  parts.push(key);
  return parts.join('+');
}

/**
 * A signature as people read it: ctrl+shift+z → "Ctrl+Shift+Z", escape → "Esc".
 * @param {string|null|undefined} sig
 * @returns {string}
 */
export function prettify(sig) {
  if (!sig) return '—';
  const parts = [];
  let rest = sig;
  // Peel the modifiers off the front, so that a key that is itself "+" survives the split.
  for (;;) {
    const m = MODIFIERS.find((mod) => rest.startsWith(`${mod}+`) && rest.length > mod.length + 1);
    if (!m) break;
    parts.push(m);
    rest = rest.slice(m.length + 1);
  }
  parts.push(rest);
  return parts.map(showPart).join('+');
}

function showPart(part) {
  if (Object.hasOwn(SHOWN, part)) return SHOWN[part];
  if ([...part].length === 1) return part.toUpperCase();
  return part[0].toUpperCase() + part.slice(1);
}

/**
 * Whether a text is a signature in its one normal form (what a stored assignment must be).
 * @param {unknown} value
 * @returns {boolean}
 */
export function isSignature(value) {
  if (typeof value !== 'string' || value === '' || value !== value.trim()) return false;
  let rest = value;
  let next = 0;
  for (;;) {
    const i = MODIFIERS.findIndex((mod, k) => k >= next && rest.startsWith(`${mod}+`) && rest.length > mod.length + 1);
    if (i < 0) break;
    rest = rest.slice(MODIFIERS[i].length + 1);
    next = i + 1;
  }
  if (MODIFIER_KEYS.has(rest) || MODIFIERS.includes(rest)) return false;
  return rest === '+' || (!rest.includes('+') && rest === rest.toLowerCase());
}

/**
 * Reads the stored assignments. Anything unreadable counts as no assignment: a damaged value
 * never stops the application, and one bad entry does not cost the others.
 * @param {string|null} text the stored JSON text
 * @param {Set<string>} [known] ids of the declared commands; others are dropped
 * @returns {Map<string, string|null>}
 */
export function parseCustom(text, known) {
  const map = new Map();
  if (typeof text !== 'string') return map;
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return map;
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return map;
  for (const [id, value] of Object.entries(data)) {
    if (known && !known.has(id)) continue;
    if (value === null || isSignature(value)) map.set(id, value);
  }
  return map;
}

/** @typedef {{id: string, label: string, default: string|null, run: () => any, enabled: () => boolean}} Command */

/** @type {Command[]} */
let commands = [];
/** @type {Map<string, string|null>} */
let custom = new Map();
let storedText = null;
/** @type {(err: unknown) => void} told when the user's keys could not be stored */
let onStoreFailure = (err) => console.error(err);

function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// Read once, when the module loads; entries are checked against the table once it is declared.
try {
  storedText = storage()?.getItem(KEYMAP_KEY) ?? null;
} catch {
  storedText = null;
}
custom = parseCustom(storedText);

function store() {
  try {
    storage()?.setItem(KEYMAP_KEY, JSON.stringify(Object.fromEntries(custom)));
  } catch (err) {
    // A full or refused storage loses the preference at the next start, not in this session.
    onStoreFailure(err);
  }
}

/**
 * Declares the commands, in table order, each with an empty action.
 * @param {{id: string, label: string, default: string|null}[]} list
 */
export function defineCommands(list) {
  commands = list.map((c) => ({
    id: c.id,
    label: c.label,
    default: c.default ?? null,
    run: () => {},
    enabled: () => true,
  }));
  // Assignments for commands that no longer exist are ignored.
  custom = parseCustom(storedText, new Set(commands.map((c) => c.id)));
}

/**
 * Attaches an action to a declared command; unknown ids are ignored.
 * @param {string} id
 * @param {() => any} run
 * @param {() => boolean} [enabled]
 */
export function bind(id, run, enabled) {
  const command = commands.find((c) => c.id === id);
  if (!command) return;
  command.run = run;
  if (enabled) command.enabled = enabled;
}

/**
 * The key of a command: its own assignment (null included), else its default.
 * @param {string} id
 * @returns {string|null}
 */
export function keyOf(id) {
  if (custom.has(id)) return custom.get(id);
  return commands.find((c) => c.id === id)?.default ?? null;
}

/**
 * @returns {{id: string, label: string, key: string|null, isDefault: boolean}[]} in table order
 */
export function commandList() {
  return commands.map((c) => ({ id: c.id, label: c.label, key: keyOf(c.id), isDefault: !custom.has(c.id) }));
}

/**
 * @param {string|null} sig
 * @returns {Command|null} the first command in table order whose key is `sig`
 */
export function commandFor(sig) {
  if (!sig) return null;
  return commands.find((c) => keyOf(c.id) === sig) ?? null;
}

/**
 * Gives a command a new key (null: none). When another command has that key, nothing is
 * written and that command is returned, unless `force`, which takes the key away from it.
 * @param {string} id
 * @param {string|null} sig
 * @param {boolean} [force]
 * @returns {{id: string, label: string}|null} the conflicting command
 */
export function rebind(id, sig, force = false) {
  if (!commands.some((c) => c.id === id)) return null;
  if (sig) {
    const other = commands.find((c) => c.id !== id && keyOf(c.id) === sig);
    if (other) {
      if (!force) return { id: other.id, label: other.label };
      custom.set(other.id, null);
    }
  }
  custom.set(id, sig ?? null);
  store();
  return null;
}

/** Every command back to its default. */
export function resetAll() {
  custom.clear();
  store();
}

/** @param {string} id back to its default */
export function resetOne(id) {
  custom.delete(id);
  store();
}

/**
 * What the listener does with one key press: the command to run, or null to let it pass.
 * @param {KeyboardEvent} e
 * @param {{typing: boolean, blocked: boolean}} state
 * @returns {Command|null}
 */
export function commandToRun(e, { typing, blocked }) {
  const command = commandFor(signature(e));
  if (!command || typing || blocked) return null;
  // Not taken when it cannot run: the key stays with the web view (Ctrl+F on the home screen).
  return command.enabled() ? command : null;
}

/**
 * Installs the one listener, on the window in the capture phase.
 * @param {() => boolean} isBlocked true while a menu, popover or modal dialog is open
 * @param {{isTyping: (target: EventTarget|null) => boolean, onStoreFailure?: (err: unknown) => void, signal?: AbortSignal}} options
 *   onStoreFailure: told when a changed key could not be stored
 */
export function initKeymap(isBlocked, { isTyping, onStoreFailure: onFailure, signal } = {}) {
  if (onFailure) onStoreFailure = onFailure;
  window.addEventListener(
    'keydown',
    (e) => {
      const command = commandToRun(e, {
        typing: Boolean(isTyping?.(document.activeElement) || isTyping?.(e.target)),
        blocked: Boolean(isBlocked?.()),
      });
      if (!command) return;
      e.preventDefault();
      e.stopPropagation();
      command.run();
    },
    { capture: true, signal },
  );
}

/** Opens the shortcut editor on this table. */
export function openKeysDialog() {
  openEditor({ commandList, rebind, resetAll, resetOne, prettify, signature });
}

// In-place editing of a node's text.
// The text is edited as plain text only (pasted rich content arrives as text, no markup can
// enter) and is read back as the characters of the field. One editing at a time; it closes
// through one commit whichever trigger comes first (Enter, Esc, loss of focus, a press outside
// the node), because a commit that waited for the focus loss alone would lose the typing when
// that event does not come.
// Glossary: rinumera = renumber.

import { NODE_STYLE } from '../model.js';
import { captureRange, linesOfOffsets, listKeyOf, rangeOnTrimmed, rinumera, toggleListInText } from './lists.js';
import { textOf } from './nodestyle.js';
import { renderStyle, renderText, textElement } from './nodeview.js';

/**
 * @typedef {object} Editing internal: the editing under way
 * @property {HTMLElement} view
 * @property {HTMLElement} field
 * @property {object} record the record bound when the editing began
 * @property {string} startText
 * @property {boolean} styleTouched
 * @property {AbortController} listeners removed together at commit
 */

/** @type {Editing|null} */
let current = null;
/** @type {{onChange: (record: object) => void, recordOf: (view: HTMLElement) => object|null}} */
let ctx = { onChange: () => {}, recordOf: () => null };

/**
 * Internal: given by node.js at start-up.
 * @param {typeof ctx} given
 */
export function initNodeEdit(given) {
  ctx = given;
}

/** @returns {HTMLElement|null} the view being edited */
export function editingView() {
  return current?.view ?? null;
}

// --- Plain text of the field -----------------------------------------------------------------
// The field normally holds one text node. Should the engine put a line break element or a
// block in it, those count as the line feed they show, so offsets always match the text stored.

const BLOCK = new Set(['DIV', 'P', 'LI']);

/**
 * Calls `visit(node, piece)` over the field in reading order: text nodes with their text, line
 * breaks and block starts with "\n". A line break that ends its block only holds an empty last
 * line open and adds nothing.
 */
function walk(field, visit) {
  let started = false;
  const go = (node) => {
    for (let n = node.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === Node.TEXT_NODE) {
        visit(n, /** @type {Text} */ (n).data);
        started = true;
      } else if (n.nodeName === 'BR') {
        if (n.nextSibling || !(node === field || BLOCK.has(node.nodeName))) visit(n, '\n');
        started = true;
      } else if (n.nodeType === Node.ELEMENT_NODE) {
        if (BLOCK.has(n.nodeName) && started) visit(n, '\n');
        go(n);
      }
    }
  };
  go(field);
}

/** @returns {string} the field's text as it will be stored */
export function plainText(field) {
  if (field.childNodes.length <= 1 && (!field.firstChild || field.firstChild.nodeType === Node.TEXT_NODE)) {
    return field.textContent ?? '';
  }
  let out = '';
  walk(field, (_, piece) => (out += piece));
  return out;
}

/**
 * The plain-text offset of a DOM position inside the field.
 * @param {HTMLElement} field
 * @param {Node} node
 * @param {number} offset
 */
function offsetOf(field, node, offset) {
  const point = document.createRange();
  point.setStart(node, offset);
  let count = 0;
  let done = false;
  walk(field, (n, piece) => {
    if (done) return;
    if (n === node && n.nodeType === Node.TEXT_NODE) {
      count += offset;
      done = true;
    } else if (n.nodeType === Node.TEXT_NODE) {
      // Wholly before the point when its end is not after it.
      if (point.comparePoint(n, piece.length) <= 0) count += piece.length;
      else done = true;
    } else if (n.parentNode && point.comparePoint(n.parentNode, indexIn(n)) < 0) count += piece.length;
    else done = true;
  });
  return count;
}

/** @returns {[Node, number]} the DOM position of a plain-text offset */
function positionOf(field, offset) {
  /** @type {[Node, number]|null} */
  let at = null;
  let left = offset;
  walk(field, (n, piece) => {
    if (at) return;
    if (n.nodeType === Node.TEXT_NODE && left <= piece.length) at = [n, left];
    else if (n.nodeType !== Node.TEXT_NODE && left === 0) at = [n.parentNode ?? field, indexIn(n)];
    else left -= piece.length;
  });
  return at ?? [field, field.childNodes.length];
}

const indexIn = (node) => Array.prototype.indexOf.call(node.parentNode?.childNodes ?? [], node);

/** Selects plain-text offsets start..end inside the field. */
function select(field, start, end = start) {
  const [an, ao] = positionOf(field, start);
  const [fn, fo] = positionOf(field, end);
  window.getSelection()?.setBaseAndExtent(an, ao, fn, fo);
}

/**
 * The plain-text offsets of the document's selection inside the field, or null when the
 * selection does not start inside it (the end falls back to the start when it lies outside).
 * @returns {{start: number, end: number}|null}
 */
function selectionOffsets(field) {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  if (!field.contains(r.startContainer)) return null;
  const start = offsetOf(field, r.startContainer, r.startOffset);
  const end = field.contains(r.endContainer) ? offsetOf(field, r.endContainer, r.endOffset) : start;
  return { start, end };
}

/** @returns {number|null} the plain-text offset of the character position under a point */
function offsetAtPoint(field, x, y) {
  let node = null;
  let offset = 0;
  if (typeof document.caretPositionFromPoint === 'function') {
    const p = document.caretPositionFromPoint(x, y);
    if (p) ({ offsetNode: node, offset } = p);
  } else if (typeof document.caretRangeFromPoint === 'function') {
    const r = document.caretRangeFromPoint(x, y);
    if (r) ({ startContainer: node, startOffset: offset } = r);
  }
  return node && field.contains(node) ? offsetOf(field, node, offset) : null;
}

/** Runs an editing command; false when the engine refuses it. */
function command(name, value) {
  try {
    return document.execCommand(name, false, value);
  } catch {
    return false;
  }
}

/**
 * Types a text over the selection, its line feeds as the field's own line breaks, so that the
 * field stays one run of text and keeps its own undo (Ctrl+Z while typing). When the engine
 * refuses, the text is written directly.
 * @param {HTMLElement} field
 * @param {string} text
 * @param {string} expected the field's whole text once it is in
 * @param {number} caret where the caret goes when the text had to be written directly
 */
function typeText(field, text, expected, caret) {
  const lines = text.split('\n');
  let done = true;
  lines.forEach((line, i) => {
    if (i > 0) done &&= command('insertLineBreak');
    if (line !== '') done &&= command('insertText', line);
  });
  if (text === '') done = command('delete');
  // The engine may keep one extra line feed at the end to hold an empty last line open.
  const got = plainText(field);
  if (!done || (got !== expected && got !== expected + '\n')) {
    field.textContent = expected;
    select(field, caret);
  }
}

/** Replaces the whole text of the field. */
function replaceText(field, text) {
  select(field, 0, plainText(field).length);
  typeText(field, text, text, text.length);
}

/** Types `text` in place of the selection (the caret when it is collapsed). */
function insertAtCaret(field, text) {
  const current = plainText(field);
  const sel = selectionOffsets(field);
  const start = sel ? Math.min(sel.start, sel.end) : current.length;
  const end = sel ? Math.max(sel.start, sel.end) : current.length;
  if (!sel) select(field, start);
  typeText(field, text, current.slice(0, start) + text + current.slice(end), start + text.length);
}

// --- The editing -----------------------------------------------------------------------------

const STYLE_KEYS = new Map([
  ['b', 'bold'],
  ['i', 'italic'],
  ['u', 'underline'],
]);

/**
 * Opens the editing of a view: plain text only, focused, the caret at the character under the
 * point when there is one inside the text, at the end otherwise. Nothing when the view is
 * missing or already being edited; an editing of another node is committed first.
 * @param {object} record
 * @param {HTMLElement} view
 * @param {number} [clientX]
 * @param {number} [clientY]
 */
export function startEdit(record, view, clientX, clientY) {
  if (!view || !view.isConnected || view.classList.contains('editing')) return;
  commitEdit();
  const field = textElement(view);
  view.classList.add('editing');
  try {
    field.contentEditable = 'plaintext-only';
  } catch {
    field.contentEditable = 'true';
  }
  field.spellcheck = false;
  const ac = new AbortController();
  current = {
    view,
    field,
    record,
    startText: textOf(record.text),
    styleTouched: false,
    listeners: ac,
  };
  const hasPoint = Number.isFinite(clientX) && Number.isFinite(clientY);
  const at = hasPoint ? offsetAtPoint(field, /** @type {number} */ (clientX), /** @type {number} */ (clientY)) : null;
  field.focus({ preventScroll: true });
  select(field, at ?? plainText(field).length);

  const opts = { signal: ac.signal };
  const stop = (e) => e.stopPropagation();
  field.addEventListener('keydown', onKey, opts);
  field.addEventListener('keyup', stop, opts);
  field.addEventListener('keypress', stop, opts);
  field.addEventListener('blur', () => commitEdit(), opts);
  // Pasted text arrives as text with its line feeds, never as markup or blocks; nothing is dropped in.
  field.addEventListener(
    'paste',
    (e) => {
      e.preventDefault();
      e.stopPropagation();
      const text = (e.clipboardData?.getData('text/plain') ?? '').replace(/\r\n?/g, '\n');
      if (text) insertAtCaret(field, text);
    },
    opts,
  );
  field.addEventListener('drop', (e) => e.preventDefault(), opts);
  // A press on the node around its text (padding, picture) belongs to the editing: the field
  // keeps the focus and the selection, so the editing does not close and a secondary click
  // still finds the selected lines for its menu.
  view.addEventListener(
    'mousedown',
    (e) => {
      if (!(e.target instanceof Node) || !field.contains(e.target)) e.preventDefault();
    },
    opts,
  );
  // Caught before any other handler sees the press, so the editing closes before the press acts.
  window.addEventListener(
    'pointerdown',
    (e) => {
      if (!(e.target instanceof Node) || !view.contains(e.target)) commitEdit();
    },
    { signal: ac.signal, capture: true },
  );
}

/** @param {KeyboardEvent} e */
function onKey(e) {
  // Every key stops at the field: the board's shortcuts stay silent while typing.
  e.stopPropagation();
  const editing = current;
  if (!editing || e.isComposing) return;
  const { field } = editing;
  const ctrl = e.ctrlKey || e.metaKey;
  if ((e.key === 'Enter' && !e.shiftKey) || e.key === 'Escape') {
    // Esc keeps what was typed, exactly like Enter.
    e.preventDefault();
    commitEdit();
    return;
  }
  if (e.key === 'Enter' && e.shiftKey) {
    e.preventDefault();
    insertAtCaret(field, '\n');
    return;
  }
  const list = listKeyOf(e);
  if (list) {
    e.preventDefault();
    const text = plainText(field);
    const sel = selectionOffsets(field);
    const result = toggleListInText(text, list, sel ? linesOfOffsets(text, sel.start, sel.end) : null);
    if (result) {
      replaceText(field, result.text);
      select(field, result.start, result.end);
    }
    return;
  }
  if (!ctrl || e.altKey) return;
  const letter = e.key.length === 1 ? e.key.toLowerCase() : '';
  const key = !e.shiftKey ? STYLE_KEYS.get(letter) : letter === 's' || e.code === 'KeyS' ? 'strike' : undefined;
  if (key) {
    e.preventDefault();
    toggleStyle(editing, key);
  }
}

/** Toggles one style key of the whole node: formatting belongs to the node, as in the inspector. */
function toggleStyle(editing, key) {
  const record = ctx.recordOf(editing.view) ?? editing.record;
  if (!record.style || typeof record.style !== 'object') record.style = { ...NODE_STYLE };
  record.style[key] = record.style[key] !== true;
  renderStyle(editing.view, record);
  editing.styleTouched = true;
}

/**
 * Closes the editing under way, if any: listeners off, the text no longer editable, the
 * focus released; the text trimmed and renumbered is written to the record and redrawn, and
 * `onChange` reports it unless nothing changed. A second call does nothing.
 */
export function commitEdit() {
  const editing = current;
  if (!editing) return;
  current = null;
  const { view, field } = editing;
  editing.listeners.abort();
  const raw = plainText(field);
  field.removeAttribute('contenteditable');
  view.classList.remove('editing');
  if (document.activeElement === field) field.blur();
  const sel = window.getSelection();
  if (sel && sel.rangeCount > 0 && field.contains(sel.anchorNode)) sel.removeAllRanges();
  const record = ctx.recordOf(view) ?? editing.record;
  const text = rinumera(raw.trim());
  record.text = text;
  renderText(view, record);
  if (text === editing.startText && !editing.styleTouched) return;
  ctx.onChange(record);
}

/**
 * Keeps the lines under the text selection of a node being edited for a list chosen from its
 * menu (a moment later the menu takes the focus and the selection is gone); any other node
 * clears what was kept.
 * @param {HTMLElement} view the view whose menu opens
 */
export function captureEditRange(view) {
  const editing = current;
  if (!editing || editing.view !== view) {
    captureRange(null);
    return;
  }
  const sel = selectionOffsets(editing.field);
  const id = (ctx.recordOf(view) ?? editing.record).id ?? null;
  // Counted on the text as the commit (which the menu's choice makes first) will leave it.
  const text = plainText(editing.field);
  captureRange(id, sel ? rangeOnTrimmed(text, linesOfOffsets(text, sel.start, sel.end)) : null);
}

// The marks a node's view carries besides its content: the transient selection and the search
// results. Kept by id, so a view built later (or built again) gets its marks from here; only the
// views whose marks change are touched.

import { registry } from './noderegistry.js';

/** @type {Set<string>} selected ids, in the order they were added */
const selection = new Set();
/** @type {Set<string>} */
let matches = new Set();
/** @type {string|null} */
let currentMatch = null;
/** @type {Map<string, Set<string>>} class → ids whose views carry it (the marks a mode sets) */
const classMarks = new Map();

/** @returns {HTMLElement|null} the view of a node when it is built */
const builtView = (id) => registry.get(id)?.view ?? null;

function mark(id, on) {
  builtView(id)?.classList.toggle('selected', on);
}

/** Gives a view just built the marks its id carries. @param {HTMLElement} view @param {string} id */
export function markView(view, id) {
  if (selection.has(id)) view.classList.add('selected');
  if (matches.has(id)) view.classList.add('match');
  if (currentMatch !== null && currentMatch === id) view.classList.add('match-current');
  for (const [name, ids] of classMarks) if (ids.has(id)) view.classList.add(name);
}

/** Drops the marks of a node that leaves the board. @param {string} id */
export function forgetMarks(id) {
  selection.delete(id);
  matches.delete(id);
  if (currentMatch === id) currentMatch = null;
}

/** Drops every mark without touching the views (the board is being emptied). */
export function clearMarks() {
  selection.clear();
  matches = new Set();
  currentMatch = null;
  classMarks.clear();
}

// --- Selection -------------------------------------------------------------------------------

/** Empties the selection. */
export function clearSelected() {
  for (const id of selection) mark(id, false);
  selection.clear();
}

/**
 * Adds these nodes to the selection, after the ones already in it.
 * @param {Iterable<string>} ids
 */
export function addSelected(ids) {
  for (const id of ids) {
    if (!selection.has(id)) {
      selection.add(id);
      mark(id, true);
    }
  }
}

/**
 * Replaces the selection; ids not on the board are dropped.
 * @param {Iterable<string>} ids
 */
export function setSelection(ids) {
  const next = new Set();
  for (const id of ids ?? []) if (registry.has(id)) next.add(id);
  for (const id of selection) if (!next.has(id)) mark(id, false);
  for (const id of next) if (!selection.has(id)) mark(id, true);
  selection.clear();
  for (const id of next) selection.add(id);
}

/** Adds a node to the selection or takes it out. */
export function toggleSelected(id) {
  if (!registry.has(id)) return;
  if (selection.delete(id)) mark(id, false);
  else {
    selection.add(id);
    mark(id, true);
  }
}

/** @returns {string[]} the selected ids still on the board, in selection order */
export function selectedIds() {
  return [...selection].filter((id) => registry.has(id));
}

/** @returns {boolean} */
export function isSelected(id) {
  return selection.has(id) && registry.has(id);
}

// --- Search marks ----------------------------------------------------------------------------

/**
 * Marks the search results: `match` on exactly these ids, `match-current` on `currentId`.
 * @param {Iterable<string>} ids
 * @param {string|null} [currentId]
 */
export function setMatches(ids, currentId = null) {
  const next = new Set(ids ?? []);
  for (const id of matches) if (!next.has(id)) builtView(id)?.classList.remove('match');
  for (const id of next) if (!matches.has(id)) builtView(id)?.classList.add('match');
  if (currentMatch !== currentId) {
    if (currentMatch !== null) builtView(currentMatch)?.classList.remove('match-current');
    if (currentId != null) builtView(currentId)?.classList.add('match-current');
  }
  matches = next;
  currentMatch = currentId ?? null;
}

// --- Marks a mode sets ------------------------------------------------------------------------

/**
 * Puts a class on exactly these nodes' views, also on views built later; an empty list takes it
 * away. Only the views whose mark changes are touched, so a mark on a large board costs its ids.
 * @param {string} name
 * @param {Iterable<string>} ids
 */
export function markClass(name, ids) {
  const before = classMarks.get(name) ?? new Set();
  const next = new Set(ids);
  for (const id of before) if (!next.has(id)) builtView(id)?.classList.remove(name);
  for (const id of next) if (!before.has(id)) builtView(id)?.classList.add(name);
  if (next.size === 0) classMarks.delete(name);
  else classMarks.set(name, next);
}

/**
 * Puts a class on one node's view or takes it away, leaving the other marks of that class.
 * @param {string} name
 * @param {string} id
 * @param {boolean} on
 */
export function toggleClass(name, id, on) {
  let ids = classMarks.get(name);
  if (on) {
    if (!ids) classMarks.set(name, (ids = new Set()));
    ids.add(id);
  } else ids?.delete(id);
  builtView(id)?.classList.toggle(name, on);
}

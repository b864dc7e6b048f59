// Group frames: one tinted box per group in the lowest layer of the world, sized on its members
// at every change (the geometry is derived, never stored), with the group's name on a label in
// its header. The box ignores the pointer, so it takes neither the board's pan nor node drags;
// the label alone takes presses: a double click renames it in place, a secondary click asks for
// the group's menu. The module draws, measures and renames; which nodes move together and what
// a rename changes are the controller's business, reported through the hooks given at init.

import { contains, smallestAt } from '../geometry.js';
import { frameBounds, groupName, groupTint, memberIds, presentMembers } from './groupbox.js';

const LABEL_TITLE = 'Doppio clic per rinominare · tasto destro per le altre azioni';
const OPEN_SUFFIX = ' · aperto';

/**
 * @typedef {{x: number, y: number, w: number, h: number}} Box
 * @typedef {{
 *   record: object, view: HTMLElement, label: HTMLElement, name: HTMLElement,
 *   box: Box|null, members: string[], tint: string,
 * }} Entry
 * @typedef {object} GroupHooks
 * @property {(record: object, name: string) => void} [onRename] an in-place rename committed a new name (trimmed)
 * @property {(record: object, clientX: number, clientY: number) => void} [onLabelMenu] secondary click on a label
 * @property {AbortSignal} [signal] removes the listeners of the layer
 */

/** @type {Map<string, Entry>} group id → entry, in insertion order (a later box lies above) */
const registry = new Map();
/** @type {Map<string, string>} node id → id of the group whose box it refits */
const memberOf = new Map();
/** @type {string|null} */
let focusedId = null;
/** @type {HTMLElement|null} */
let layer = null;
/** @type {(id: string) => object|null|undefined} */
let getNode = () => null;
const nothing = () => {};
/** @type {Required<Omit<GroupHooks, 'signal'>>} */
const hooks = { onRename: nothing, onLabelMenu: nothing };
/** The rename in progress: its group id and the commit that ends it. */
let renaming = /** @type {{id: string, end: (keep: boolean) => void}|null} */ (null);

/**
 * Wires the group layer, once at start-up (a second call replaces the hooks and the lookup).
 * @param {HTMLElement} el the world's lowest layer
 * @param {(id: string) => object|null|undefined} nodeGetter live node record by id
 * @param {GroupHooks} [options]
 */
export function initGroups(el, nodeGetter, { onRename, onLabelMenu, signal } = {}) {
  layer = el;
  getNode = nodeGetter;
  hooks.onRename = onRename ?? nothing;
  hooks.onLabelMenu = onLabelMenu ?? nothing;
  signal?.addEventListener('abort', clearGroups, { once: true });
}

/** Removes every box; the registry, the member map and the open group are emptied. */
export function clearGroups() {
  renaming?.end(false);
  for (const entry of registry.values()) entry.view.remove();
  registry.clear();
  memberOf.clear();
  focusedId = null;
}

/**
 * Clears the layer, then adds each record in order (after nodes and edges: boxes are sized on
 * the nodes present). When the same groups come back in the same order (undo and redo of a
 * change that kept them) the boxes are kept and bound to the new records: the same outcome
 * without building hundreds of elements again.
 * @param {object[]} records
 */
export function setGroups(records) {
  if (sameIds(records)) {
    renaming?.end(false);
    setFocused(null);
    let i = 0;
    for (const entry of registry.values()) bind(entry, records[i++]);
    return;
  }
  clearGroups();
  if (!layer) return;
  const fragment = document.createDocumentFragment();
  for (const record of records) {
    const entry = build(record);
    if (entry) fragment.append(entry.view);
  }
  layer.append(fragment);
}

/** @param {object[]} records @returns {boolean} whether they are the registered groups, in order */
function sameIds(records) {
  if (registry.size === 0 || records.length !== registry.size) return false;
  let i = 0;
  for (const id of registry.keys()) if (records[i++]?.id !== id) return false;
  return true;
}

/**
 * Adds a group's box and label, registered and fitted.
 * @param {object} record
 * @returns {HTMLElement|null} the box, or null for a record without an id (or before init)
 */
export function addGroup(record) {
  const entry = build(record);
  if (!entry || !layer) return null;
  layer.append(entry.view);
  return entry.view;
}

/** @param {object} record @returns {Entry|null} */
function build(record) {
  if (!record || typeof record.id !== 'string' || registry.has(record.id) || !layer) return null;
  const view = document.createElement('div');
  view.className = 'group';
  view.dataset.id = record.id;
  const label = document.createElement('div');
  label.className = 'group-label';
  label.title = LABEL_TITLE;
  const name = document.createElement('span');
  name.className = 'group-name';
  const suffix = document.createElement('span');
  suffix.className = 'group-open';
  suffix.textContent = OPEN_SUFFIX;
  label.append(name, suffix);
  view.append(label);
  /** @type {Entry} */
  const entry = { record, view, label, name, box: null, members: [], tint: '' };
  registry.set(record.id, entry);
  wireLabel(entry);
  bind(entry, record);
  return entry;
}

/**
 * Binds an entry to a record: label text, tint, member map, box.
 * @param {Entry} entry
 * @param {object} record
 */
function bind(entry, record) {
  entry.record = record;
  const name = groupName(record.name);
  if (renaming?.id !== record.id && entry.name.textContent !== name) entry.name.textContent = name;
  const tint = groupTint(record.color);
  if (entry.tint !== tint) {
    entry.tint = tint;
    entry.view.style.setProperty('--tint', tint);
  }
  const members = memberIds(record.nodeIds);
  if (!sameList(members, entry.members)) {
    for (const id of entry.members) if (memberOf.get(id) === record.id) memberOf.delete(id);
    entry.members = members;
    for (const id of members) memberOf.set(id, record.id);
  }
  fit(entry);
}

/** @param {string[]} a @param {string[]} b */
function sameList(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** @param {Entry} entry sizes the box on the members on the board; hidden without any */
function fit(entry) {
  const box = frameBounds(presentMembers(entry.members, getNode));
  const last = entry.box;
  entry.box = box;
  // Written only when changed: a box written for nothing still costs the page a style pass.
  if (!box) {
    if (!entry.view.hidden) entry.view.hidden = true;
    return;
  }
  if (entry.view.hidden) entry.view.hidden = false;
  const style = entry.view.style;
  if (last?.x !== box.x) style.left = `${box.x}px`;
  if (last?.y !== box.y) style.top = `${box.y}px`;
  if (last?.w !== box.w) style.width = `${box.w}px`;
  if (last?.h !== box.h) style.height = `${box.h}px`;
}

/**
 * Removes one group's box; its members no longer refit it. The open group closes with it.
 * @param {string} id
 */
export function removeGroup(id) {
  const entry = registry.get(id);
  if (!entry) return;
  if (renaming?.id === id) renaming.end(false);
  for (const member of entry.members) if (memberOf.get(member) === id) memberOf.delete(member);
  entry.view.remove();
  registry.delete(id);
  if (focusedId === id) focusedId = null;
}

/**
 * Re-binds a group to its record after a change (name, tint, members) and fits it again; adds it
 * when it is not on the board.
 * @param {object} record
 */
export function updateGroup(record) {
  const entry = record && registry.get(record.id);
  if (entry) bind(entry, record);
  else addGroup(record);
}

/** @param {string} nodeId fits the box of the node's group, if it has one (every move step) */
export function refitForNode(nodeId) {
  const entry = registry.get(memberOf.get(nodeId) ?? '');
  if (entry) fit(entry);
}

/** Fits every box. */
export function refitAll() {
  for (const entry of registry.values()) fit(entry);
}

/**
 * The group whose box holds a world point: the smallest, where boxes overlap.
 * @param {number} wx
 * @param {number} wy
 * @returns {object|null}
 */
export function groupAt(wx, wy) {
  const entries = [...registry.values()];
  const i = smallestAt(
    entries.map((e) => e.box),
    wx,
    wy,
  );
  return i < 0 ? null : entries[i].record;
}

/**
 * @param {string} id
 * @param {number} wx
 * @param {number} wy
 * @returns {boolean} whether the point lies in that group's box (false when it has none)
 */
export function isInside(id, wx, wy) {
  return contains(registry.get(id)?.box ?? null, wx, wy);
}

/**
 * The first group, in insertion order, whose label holds a world point. The label lives in the
 * world container, so its layout sizes are world units.
 * @param {number} wx
 * @param {number} wy
 * @returns {object|null}
 */
export function labelAt(wx, wy) {
  for (const entry of registry.values()) {
    if (!entry.box) continue;
    const l = entry.label;
    const rect = { x: entry.box.x + l.offsetLeft, y: entry.box.y + l.offsetTop, w: l.offsetWidth, h: l.offsetHeight };
    if (contains(rect, wx, wy)) return entry.record;
  }
  return null;
}

/**
 * Gives the open look to one group (none for an unknown id or null). Only the look: whether its
 * nodes move one by one is the controller's decision.
 * @param {string|null} id
 */
export function setFocused(id) {
  if (focusedId) registry.get(focusedId)?.view.classList.remove('open');
  const entry = id ? registry.get(id) : undefined;
  focusedId = entry ? /** @type {string} */ (id) : null;
  entry?.view.classList.add('open');
}

/** @returns {object|null} the open group's record */
export function focusedGroup() {
  return focusedId ? (registry.get(focusedId)?.record ?? null) : null;
}

/**
 * What printing needs of every box: shown or not, its rectangle, tint, label and members.
 * @returns {{id: string, shown: boolean, box: Box|null, tint: string, label: string, nodeIds: string[]}[]}
 */
export function groupFrames() {
  return [...registry.values()].map((e) => ({
    id: e.record.id,
    shown: e.box !== null,
    box: e.box && { ...e.box },
    tint: groupTint(e.record.color),
    label: groupName(e.record.name),
    nodeIds: [...e.members],
  }));
}

/** @returns {string|null} the id of the group whose label is being renamed */
export const renamingId = () => renaming?.id ?? null;

/** @param {Entry} entry the label's own presses: they never reach the board */
function wireLabel(entry) {
  const { label } = entry;
  // A press that reached the board would start a pan, whose pointer capture would send the
  // following double click to the board: it would open the group instead of renaming it.
  label.addEventListener('pointerdown', (e) => e.stopPropagation());
  label.addEventListener('dblclick', (e) => {
    e.preventDefault();
    e.stopPropagation();
    renameInline(entry.record.id);
  });
  // Clicks that follow one another at the same spot keep counting (3, 4…) and fire no second
  // dblclick: a double click soon after a rename ended would otherwise do nothing.
  label.addEventListener('click', (e) => {
    if (e.detail > 2 && e.detail % 2 === 0) renameInline(entry.record.id);
  });
  label.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    e.stopPropagation();
    if (renaming?.id === entry.record.id) return;
    hooks.onLabelMenu(entry.record, e.clientX, e.clientY);
  });
}

/**
 * Starts renaming a group's label in place: editable plain text, focused, all selected. It ends
 * through one commit, whichever comes first: Enter (keep), Esc (discard), the loss of focus
 * (keep) or a press anywhere off the label (keep). Several ways out lead to the same commit, so
 * that the outcome never hangs on one event that may not come.
 * @param {string} id
 */
export function renameInline(id) {
  const entry = registry.get(id);
  if (!entry || !entry.box || renaming) return;
  const { label, name } = entry;
  const listening = new AbortController();
  const opts = { signal: listening.signal };
  let done = false;

  // A label half past the board's edge must not scroll the boxes that clip it (the focus, the
  // selection and the caret each bring it into view): every later press would land off what the
  // board shows. Their scroll is held where it was while the rename lasts.
  const held = [];
  for (let el = label.parentElement; el; el = el.parentElement) held.push([el, el.scrollLeft, el.scrollTop]);
  const hold = () => {
    for (const [el, left, top] of held) {
      if (el.scrollLeft !== left) el.scrollLeft = left;
      if (el.scrollTop !== top) el.scrollTop = top;
    }
  };

  const end = (keep) => {
    if (done) return;
    done = true;
    // Typing moved the caret into view a moment ago: its scroll event may not have come yet.
    hold();
    listening.abort();
    renaming = null;
    name.removeAttribute('contenteditable');
    label.classList.remove('renaming');
    if (document.activeElement === name) name.blur();
    window.getSelection()?.removeAllRanges();
    const record = entry.record;
    const current = groupName(record.name);
    const next = groupName(name.textContent);
    const typed = (name.textContent ?? '').trim();
    if (!keep || !typed || next === current) {
      name.textContent = current;
      return;
    }
    name.textContent = next;
    hooks.onRename(record, next);
  };

  renaming = { id, end };
  label.classList.add('renaming');
  try {
    name.contentEditable = 'plaintext-only';
  } catch {
    name.contentEditable = 'true';
  }
  name.spellcheck = false;
  name.focus({ preventScroll: true });
  const range = document.createRange();
  range.selectNodeContents(name);
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
  hold();
  window.addEventListener('scroll', hold, { capture: true, signal: listening.signal });

  // Every key stops here, so board shortcuts (undo, delete) stay silent while typing.
  name.addEventListener(
    'keydown',
    (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        end(true);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        end(false);
      }
    },
    opts,
  );
  for (const type of ['keyup', 'keypress']) name.addEventListener(type, (e) => e.stopPropagation(), opts);
  name.addEventListener('blur', () => end(true), opts);
  window.addEventListener(
    'pointerdown',
    (e) => {
      if (!(e.target instanceof Node && label.contains(e.target))) end(true);
    },
    { capture: true, signal: listening.signal },
  );
}

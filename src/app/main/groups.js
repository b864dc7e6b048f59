// Groups and the open group: grouping the selection, dissolving, renaming, opening and closing
// a group, the group menu, and the adoption of new notes by the open group. The frames are the
// group view's (canvas/group.js); the records live in the store and in state.projectGroups.
// Glossary: adottaSeInFocus — the open group adopts a new node.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as groupView from '../canvas/group.js';
import { MIN_MEMBERS, centreOf, groupName, memberIds, presentMembers } from '../canvas/groupbox.js';
import { newGroup } from '../model.js';
import { groups } from '../store.js';
import { showMenu } from '../ui/contextmenu.js';
import { askText } from '../ui/modal.js';
import { reportFailure, toast } from '../ui/toast.js';
import { run, saveProject } from './project.js';
import { createNoteCenteredOn, detachFromGroups, fitToView } from './edit.js';
import { later } from './seams.js';
import { state, $ } from './state.js';

/**
 * @param {string} nodeId
 * @returns {object|null} the first group that has the node as member
 */
export function groupOf(nodeId) {
  return state.projectGroups.find((g) => memberIds(g.nodeIds).includes(nodeId)) ?? null;
}

/** @param {object} group @returns {object|null} the live record of a group still in the project */
const live = (group) => (group ? (state.projectGroups.find((g) => g.id === group.id) ?? null) : null);

/**
 * A new group of the selected nodes; each of them leaves the group it was in, so that a node is
 * in one group only. Nothing with fewer than two selected.
 * @returns {Promise<void>}
 */
export async function createGroupFromSelection() {
  const project = state.current;
  if (!project) return;
  const ids = nodeView.selectedIds().filter((id) => nodeView.getRecord(id));
  if (ids.length < MIN_MEMBERS) return;
  await detachFromGroups(ids);
  const group = newGroup(project.id, ids);
  state.projectGroups = [...state.projectGroups, group];
  await groups.put(group);
  groupView.addGroup(group);
  nodeView.clearSelected();
  await saveProject();
}

/**
 * Removes a group; its nodes stay where they are. The open group closes with it.
 * @param {object} group
 */
export async function dissolveGroup(group) {
  if (state.focusedGroupId === group.id) exitFocus();
  state.projectGroups = state.projectGroups.filter((g) => g.id !== group.id);
  await groups.remove(group.id, state.current?.id);
  groupView.removeGroup(group.id);
}

/**
 * Dissolves a group and saves.
 * @param {object|null} group
 */
export async function ungroup(group) {
  const target = live(group);
  if (!target) return;
  await dissolveGroup(target);
  await saveProject();
}

/**
 * Asks for a group's new name ("Rinomina gruppo"); a cancelled prompt, a blank or an unchanged
 * name does nothing.
 * @param {object} group
 */
export async function renameGroup(group) {
  if (!live(group)) return;
  const name = await askText('Rinomina gruppo', group.name ?? '', 'Salva');
  if (name) await setGroupName(group, name);
}

/**
 * Where every rename ends (the prompt and the label's own): stores the name, redraws, saves. An
 * unchanged name stores nothing and marks no undo point; a group dissolved meanwhile (the prompt
 * was open during an undo) is left alone.
 * @param {object} group
 * @param {string} name
 */
export async function setGroupName(group, name) {
  const target = live(group);
  const next = typeof name === 'string' ? name.replace(/\s+/g, ' ').trim() : '';
  if (!target || !next || next === target.name) return;
  target.name = next;
  await groups.put(target);
  groupView.updateGroup(target);
  await saveProject();
}

/**
 * Opens a group: its members move one at a time, and a note made inside its frame joins it.
 * @param {object} group
 */
export function enterFocus(group) {
  const target = live(group);
  if (!target || state.focusedGroupId === target.id) return;
  state.focusedGroupId = target.id;
  groupView.setFocused(target.id);
  nodeView.clearSelected();
  toast(`Gruppo "${groupName(target.name)}" aperto — clic fuori per richiuderlo`);
}

/** Closes the open group, if any. */
export function exitFocus() {
  if (!state.focusedGroupId) return;
  state.focusedGroupId = null;
  groupView.setFocused(null);
}

/**
 * Whether a press falls inside the open group: on a node, when that node is one of its members;
 * on any group's label; else inside the open group's frame.
 * @param {PointerEvent} e
 * @returns {boolean}
 */
export function insideFocused(e) {
  const open = state.focusedGroupId;
  if (!open) return false;
  const node = nodeView.nodeAt(e.clientX, e.clientY);
  if (node) return groupOf(node.id)?.id === open;
  if (e.target instanceof Element && e.target.closest('.group-label')) return true;
  const p = viewport.toWorld(e.clientX, e.clientY);
  if (groupView.labelAt(p.x, p.y)) return true;
  return groupView.isInside(open, p.x, p.y);
}

/**
 * The open group adopts a new node whose centre lies inside its frame.
 * @param {object} record
 */
export async function adottaSeInFocus(record) {
  const group = live({ id: state.focusedGroupId });
  if (!group || !record) return;
  const c = centreOf(record);
  if (!groupView.isInside(group.id, c.x, c.y)) return;
  const ids = memberIds(group.nodeIds);
  if (ids.includes(record.id)) return;
  group.nodeIds = [...ids, record.id];
  await groups.put(group);
  groupView.updateGroup(group);
}

/**
 * The group's menu at a screen point. Opened on the group's area (a world point is given) it
 * ends with the board's own entries, so a secondary click there hides nothing; its "+ Nota"
 * makes the note at the point, inside the group when the group is open.
 * @param {object|null} group
 * @param {number} x
 * @param {number} y
 * @param {{x: number, y: number}} [world]
 */
export function showGroupMenu(group, x, y, world) {
  const target = live(group);
  if (!target) return;
  const open = state.focusedGroupId === target.id;
  /** @type {import('../ui/contextmenu.js').MenuItem[]} */
  const items = [
    { label: 'Rinomina…', action: () => groupView.renameInline(target.id) },
    open ? { label: 'Richiudi gruppo', action: exitFocus } : { label: 'Apri gruppo', action: () => enterFocus(target) },
    {
      label: 'Seleziona le caselle',
      action: () => nodeView.setSelection(presentMembers(target.nodeIds, nodeView.getRecord).map((r) => r.id)),
    },
    'sep',
    { label: 'Sciogli gruppo', danger: true, action: () => run(() => ungroup(target)) },
  ];
  if (world) {
    items.push(
      'sep',
      { label: '+ Nota', action: () => run(() => createNoteCenteredOn(world)) },
      { label: 'Adatta alla vista', action: fitToView },
    );
  }
  showMenu(x, y, items);
}

/**
 * Gives the group view the project's groups. A group with fewer than two of its members on the
 * board (a hand-edited file, members lost) is no group: it is dissolved, in the store as well.
 * @param {object[]} records
 */
function setGroups(records) {
  const kept = [];
  for (const group of records) {
    if (presentMembers(group.nodeIds, nodeView.getRecord).length >= MIN_MEMBERS) kept.push(group);
    else if (state.current) groups.remove(group.id, state.current.id).catch(reportFailure);
  }
  if (kept.length !== records.length) state.projectGroups = state.projectGroups.filter((g) => kept.includes(g));
  groupView.setGroups(kept);
}

/**
 * Wires the group view under the edges, and plugs groups into the board's operations.
 * @param {AbortSignal} [signal]
 */
export function initGroupView(signal) {
  groupView.initGroups($('board-groups'), nodeView.getRecord, {
    signal,
    onRename: (record, name) => run(() => setGroupName(record, name)),
    onLabelMenu: (record, x, y) => showGroupMenu(record, x, y),
  });
  Object.assign(later, {
    enterFocus,
    exitFocus,
    insideFocused,
    adottaSeInFocus,
    createGroupFromSelection,
    ungroup,
    renameGroup,
    showGroupMenu,
    groupAt: groupView.groupAt,
    labelAt: groupView.labelAt,
    renameInline: groupView.renameInline,
    setGroups,
    clearGroups: groupView.clearGroups,
    updateGroup: groupView.updateGroup,
    removeGroup: groupView.removeGroup,
    refitForNode: groupView.refitForNode,
  });
}

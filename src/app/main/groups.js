// Group changes that save: grouping the selection, dissolving, renaming, and the group menu. The
// open group and the records handed to the view are groupview.js's; the frames are the group
// view's (canvas/group.js); the records live in the store and in state.projectGroups.

import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as groupView from '../canvas/group.js';
import { MIN_MEMBERS, cleanGroupName, presentMembers } from '../canvas/groupbox.js';
import { newGroup } from '../model.js';
import { groups } from '../store.js';
import { showMenu } from '../ui/contextmenu.js';
import { askText } from '../ui/modal.js';
import { run, saveProject } from './project.js';
import { createNoteCenteredOn, detachFromGroups, fitToView } from './edit.js';
import { enterFocus, exitFocus, liveGroup } from './groupview.js';
import { state, $ } from './state.js';

/**
 * A new group of the selected nodes; each of them leaves the group it was in, so that a node is
 * in one group only. Nothing with fewer than two selected.
 * @returns {Promise<void>}
 */
export async function createGroupFromSelection() {
  const project = state.current;
  if (!project) return;
  const ids = nodeMarks.selectedIds().filter((id) => nodeView.getRecord(id));
  if (ids.length < MIN_MEMBERS) return;
  await detachFromGroups(ids);
  const group = newGroup(project.id, ids);
  state.projectGroups = [...state.projectGroups, group];
  await groups.put(group);
  groupView.addGroup(group);
  nodeMarks.clearSelected();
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
  const target = liveGroup(group);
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
  if (!liveGroup(group)) return;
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
  const target = liveGroup(group);
  const next = cleanGroupName(name);
  if (!target || !next || next === target.name) return;
  target.name = next;
  await groups.put(target);
  groupView.updateGroup(target);
  await saveProject();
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
  const target = liveGroup(group);
  if (!target) return;
  const open = state.focusedGroupId === target.id;
  /** @type {import('../ui/contextmenu.js').MenuItem[]} */
  const items = [
    { label: 'Rinomina…', action: () => groupView.renameInline(target.id) },
    open ? { label: 'Richiudi gruppo', action: exitFocus } : { label: 'Apri gruppo', action: () => enterFocus(target) },
    {
      label: 'Seleziona le caselle',
      action: () => nodeMarks.setSelection(presentMembers(target.nodeIds, nodeView.getRecord).map((r) => r.id)),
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
 * Wires the group view under the edges: a label renamed in place, and the label's menu.
 * @param {AbortSignal} [signal]
 */
export function initGroupView(signal) {
  groupView.initGroups($('board-groups'), nodeView.getRecord, {
    signal,
    onRename: (record, name) => run(() => setGroupName(record, name)),
    onLabelMenu: (record, x, y) => showGroupMenu(record, x, y),
  });
}

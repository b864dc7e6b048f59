// The group view as the controller keeps it: the project's groups handed to it, and the open
// group (opening, closing, adopting new notes). Nothing here saves the project, so undo and the
// board's loading, which saving itself depends on, call it directly.
// Glossary: adottaSeInFocus — the open group adopts a new node.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as groupView from '../canvas/group.js';
import { MIN_MEMBERS, centreOf, groupName, memberIds, presentMembers } from '../canvas/groupbox.js';
import { groups } from '../store.js';
import { reportFailure, toast } from '../ui/toast.js';
import { state } from './state.js';

/**
 * @param {string} nodeId
 * @returns {object|null} the first group that has the node as member
 */
export function groupOf(nodeId) {
  return state.projectGroups.find((g) => memberIds(g.nodeIds).includes(nodeId)) ?? null;
}

/** @param {object|null} group @returns {object|null} the live record of a group still in the project */
export const liveGroup = (group) => (group ? (state.projectGroups.find((g) => g.id === group.id) ?? null) : null);

/**
 * Opens a group: its members move one at a time, and a note made inside its frame joins it.
 * @param {object} group
 */
export function enterFocus(group) {
  const target = liveGroup(group);
  if (!target || state.focusedGroupId === target.id) return;
  state.focusedGroupId = target.id;
  groupView.setFocused(target.id);
  nodeMarks.clearSelected();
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
  const group = liveGroup({ id: state.focusedGroupId });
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
 * Gives the group view the project's groups. A group with fewer than two of its members on the
 * board (a hand-edited file, members lost) is no group: it is dissolved, in the store as well.
 * @param {object[]} records
 */
export function setGroups(records) {
  const kept = [];
  for (const group of records) {
    if (presentMembers(group.nodeIds, nodeView.getRecord).length >= MIN_MEMBERS) kept.push(group);
    else if (state.current) groups.remove(group.id, state.current.id).catch(reportFailure);
  }
  if (kept.length !== records.length) state.projectGroups = state.projectGroups.filter((g) => kept.includes(g));
  groupView.setGroups(kept);
}

// Making and removing nodes and edges: new notes from every gesture, image nodes, duplicates,
// deletion with its cascade, framing all nodes.
// Glossary: adottaSeInFocus — the open group adopts a new node.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as edgeView from '../canvas/edge.js';
import * as groupView from '../canvas/group.js';
import { spotBeside, widthForText } from '../canvas/layout.js';
import { afterLeaving } from '../canvas/groupbox.js';
import { textWidth } from '../canvas/measure.js';
import { TEXT_NODE_H, TEXT_NODE_W, newNode } from '../model.js';
import { deepCopy } from '../plaindata.js';
import { unionBox } from '../geometry.js';
import { nodes, edges, groups } from '../store.js';
import { boardChanged, saveProject } from './project.js';
import { connect } from './connect.js';
import { stopConnecting } from './connectmode.js';
import { adottaSeInFocus, exitFocus } from './groupview.js';
import { state } from './state.js';

/** Height of a note created with text: a minimum, the text's own height wins. */
export const TEXT_NOTE_H = 60;

const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * A new node at a world point, stored, drawn and saved; an empty one opens its editor at once,
 * so a new note can be typed into directly.
 * @param {number} x world x of the top-left corner
 * @param {number} y world y of the top-left corner
 * @param {string} [text]
 * @param {object|null} [source] a SourceRef
 * @returns {Promise<object|null>} the record, or null without an open project
 */
export async function createNodeAt(x, y, text = '', source = null) {
  const project = state.current;
  if (!project) return null;
  const record = newNode(project.id, { x, y, text, source });
  if (text) {
    record.w = widthForText(text, record.style.fontSize, textWidth);
    record.h = TEXT_NOTE_H;
  }
  await nodes.put(record);
  nodeView.addNode(record);
  await adottaSeInFocus(record);
  await saveProject();
  if (!text) nodeView.startEdit(record);
  return record;
}

/**
 * A new empty note centred on a world point (menus, the "+ Nota" button, the command).
 * @param {{x: number, y: number}} point
 */
export function createNoteCenteredOn(point) {
  // A new empty note has the text node size; created from a point, it is centred on it.
  return createNodeAt(point.x - TEXT_NODE_W / 2, point.y - TEXT_NODE_H / 2);
}

/** A new empty note in the middle of the visible board. */
export function createNoteAtCenter() {
  return createNoteCenteredOn(viewport.centerWorld());
}

/**
 * A node for a PDF passage dropped on the empty board: as wide as its text wants, centred on
 * the drop point.
 * @param {number} x world x of the drop
 * @param {number} y world y of the drop
 * @param {object} source a SourceRef
 */
export function createPassageNodeAt(x, y, source) {
  const w = widthForText(source.text, 13, textWidth);
  return createNodeAt(x - w / 2, y - TEXT_NOTE_H / 2, source.text, source);
}

/**
 * A node for a PDF passage dropped after a dwell on a node: beside that node, connected from it.
 * @param {object} target
 * @param {object} source a SourceRef
 */
export async function createPassageNodeBeside(target, source) {
  const w = widthForText(source.text, 13, textWidth);
  const spot = spotBeside(target, w, TEXT_NOTE_H, null, nodeView.allRecords());
  const record = await createNodeAt(spot.x, spot.y, source.text, source);
  if (!record) return null;
  await connect(target.id, record.id);
  await saveProject();
  return record;
}

/**
 * A new image node at a world point (the pasted image).
 * @param {number} x
 * @param {number} y
 * @param {{dataUrl: string, w: number, h: number}} image
 * @returns {Promise<object|null>}
 */
export async function createImageNodeAt(x, y, image) {
  const project = state.current;
  if (!project) return null;
  const record = newNode(project.id, { x, y, image });
  await nodes.put(record);
  nodeView.addNode(record);
  await adottaSeInFocus(record);
  await saveProject();
  return record;
}

/**
 * A copy of a node in a free spot beside it: same text, size, style, source and image; not its
 * edges (a copy is a new starting point) and not its group.
 * @param {object} record
 * @returns {Promise<object|null>}
 */
export async function duplicateNode(record) {
  if (!state.current) return null;
  const spot = spotBeside(record, record.w, record.h, null, nodeView.allRecords());
  const copy = { ...deepCopy(record), id: crypto.randomUUID(), x: spot.x, y: spot.y };
  await nodes.put(copy);
  nodeView.addNode(copy);
  await adottaSeInFocus(copy);
  await saveProject();
  boardChanged();
  return copy;
}

/**
 * Takes nodes out of their groups; a group left with fewer than two members on the board is
 * dissolved (ids of nodes no longer on the board go with them: they would keep a group of one).
 * @param {string[]} ids
 */
export async function detachFromGroups(ids) {
  const leaving = new Set(ids);
  const onBoard = (id) => nodeView.getRecord(id) !== null;
  for (const group of [...state.projectGroups]) {
    if (!Array.isArray(group.nodeIds) || !group.nodeIds.some((id) => leaving.has(id))) continue;
    const left = afterLeaving(group.nodeIds, leaving, onBoard);
    group.nodeIds = left.nodeIds;
    if (!left.dissolve) {
      await groups.put(group);
      groupView.updateGroup(group);
      continue;
    }
    if (state.focusedGroupId === group.id) exitFocus();
    await groups.remove(group.id, group.projectId);
    state.projectGroups = state.projectGroups.filter((g) => g !== group);
    groupView.removeGroup(group.id);
  }
}

/**
 * Removes a node with its edges (an edge without its node would be a ghost) and takes it out of
 * its group, then saves.
 * @param {object} record
 * @returns {Promise<void>}
 */
export async function deleteNode(record) {
  const project = state.current;
  if (!project) return;
  const id = record.id;
  // From the store's list: it also holds edges the board could not draw.
  for (const edge of await edges.listByProject(project.id)) {
    if (edge.from !== id && edge.to !== id) continue;
    await edges.remove(edge.id, project.id);
    edgeView.removeEdge(edge.id);
  }
  await detachFromGroups([id]);
  await nodes.remove(id, project.id);
  nodeView.removeNode(id);
  if (state.connectingFrom?.id === id) stopConnecting();
  await saveProject();
}

/**
 * Removes nodes one after another, then clears the selection.
 * @param {object[]} records
 */
export async function deleteNodes(records) {
  for (const record of records) await deleteNode(record);
  nodeMarks.clearSelected();
}

/**
 * Removes an edge.
 * @param {object} record
 */
export async function deleteEdge(record) {
  const project = state.current;
  if (!project) return;
  await edges.remove(record.id, project.id);
  edgeView.removeEdge(record.id);
  await saveProject();
}

/** Frames every node (with a margin); nothing on an empty board. */
export function fitToView() {
  const box = unionBox(nodeView.allRecords().filter((n) => [n.x, n.y, n.w, n.h].every(isFiniteNumber)));
  if (box) viewport.fitTo(box);
}

/** @returns {object[]} the records of the selected nodes still on the board */
export function selectedRecords() {
  return nodeMarks
    .selectedIds()
    .map((id) => nodeView.getRecord(id))
    .filter(Boolean);
}

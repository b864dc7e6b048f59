// Formatting and layout from the inspectors: node styles (one key copied across a selection),
// lists, the layout tools, fitting a node to its content, edge styles and anchors.

import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as edgeView from '../canvas/edge.js';
import * as groupView from '../canvas/group.js';
import { applyList as applyListToRecord } from '../canvas/lists.js';
import { fitToContent } from '../canvas/layout.js';
import { textWidth } from '../canvas/measure.js';
import { nodes, edges } from '../store.js';
import { reportFailure } from '../ui/toast.js';
import { touchProject } from './project.js';

const store = (collection, record) => collection.put(record).catch(reportFailure);

/**
 * The nodes a formatting of `record` acts on: the selection when it holds at least two nodes and
 * this one; otherwise this node alone, so that formatting never reaches nodes the user is not
 * looking at.
 * @param {object} record
 * @returns {object[]}
 */
export function styleTargets(record) {
  const ids = nodeMarks.selectedIds();
  if (ids.length < 2 || !ids.includes(record.id)) return [record];
  return ids.map((id) => nodeView.getRecord(id)).filter(Boolean);
}

/**
 * After the inspector wrote a style value into the clicked record: the other targets take that
 * one key only, so the differences between nodes (the border of nodes from a PDF, colours picked
 * by hand) survive a bulk change.
 * @param {object} record the clicked node
 * @param {string} [key] the key the inspector changed
 */
export function applyNodeStyle(record, key) {
  for (const target of styleTargets(record)) {
    if (target !== record && key && record.style && typeof record.style === 'object') {
      if (!target.style || typeof target.style !== 'object') target.style = {};
      target.style[key] = record.style[key];
    }
    nodeView.refresh(target);
    store(nodes, target);
  }
  touchProject();
}

/**
 * A list kind chosen in the inspector, on every target (on the range captured while editing,
 * for the node being edited). It rewrites text, so it does not go through the key copy.
 * @param {object} record
 * @param {'none'|'bullet'|'number'} kind
 */
export function applyList(record, kind) {
  for (const target of styleTargets(record)) {
    applyListToRecord(target, kind);
    nodeView.refresh(target);
    store(nodes, target);
  }
  touchProject();
}

/**
 * Redraws what hangs on a node whose box changed: its edges and its group's frame.
 * @param {string} id
 */
function followNode(id) {
  edgeView.updateFor(id);
  groupView.refitForNode(id);
}

/**
 * A layout tool on the nodes of `ids` still on the board (align, distribute, match size);
 * nothing with fewer than two. Edges and frames follow as during a drag.
 * @param {string[]} ids
 * @param {(records: object[]) => unknown} change moves or resizes the records in place
 */
export function applyGeometry(ids, change) {
  const records = ids.map((id) => nodeView.getRecord(id)).filter(Boolean);
  if (records.length < 2) return;
  change(records);
  for (const record of records) {
    nodeView.placeNode(record);
    followNode(record.id);
    store(nodes, record);
  }
  touchProject();
}

/**
 * Sizes a node on its content.
 * @param {object} record
 */
export function fitNodeToContent(record) {
  fitToContent(record, { measure: textWidth, contentHeight: nodeView.contentHeight });
  nodeView.placeNode(record);
  followNode(record.id);
  store(nodes, record);
  touchProject();
}

/**
 * After the edge inspector changed a style value.
 * @param {object} record
 */
export function applyEdgeStyle(record) {
  edgeView.applyStyle(record);
  store(edges, record);
  touchProject();
}

/**
 * Both ends of an edge back to automatic anchors.
 * @param {object} record
 */
export function resetEdgeAnchors(record) {
  record.anchorFrom = null;
  record.anchorTo = null;
  edgeView.update(record.id);
  store(edges, record);
  touchProject();
}

// Arrows between nodes: connecting two nodes, the press that ends connect mode on another node
// (the mode itself is connectmode.js's), a node dropped on another after a dwell, and jumping
// from a node to its passage in the PDF.

import * as nodeView from '../canvas/node.js';
import * as edgeView from '../canvas/edge.js';
import * as groupView from '../canvas/group.js';
import { spotBeside } from '../canvas/layout.js';
import { newEdge } from '../model.js';
import { documents, nodes, edges } from '../store.js';
import { toast } from '../ui/toast.js';
import { showSource } from '../pdf/highlight.js';
import { currentDocId } from '../pdf/viewer.js';
import { showPdfPanel } from './workarea.js';
import { openDoc } from './docs.js';
import { saveProject, run } from './project.js';
import { stopConnecting } from './connectmode.js';
import { state } from './state.js';

/**
 * Connects two nodes with a new edge, stored and drawn. No loops, and no second edge with the
 * same direction (the opposite direction is another edge). The caller saves.
 * @param {string} fromId
 * @param {string} toId
 * @returns {Promise<object|null>} the new edge record, or null when nothing was made
 */
export async function connect(fromId, toId) {
  const project = state.current;
  if (!project || fromId === toId) return null;
  if (!nodeView.getRecord(fromId) || !nodeView.getRecord(toId)) return null;
  if (edgeView.allRecords().some((e) => e.from === fromId && e.to === toId)) return null;
  const edge = newEdge(project.id, fromId, toId);
  await edges.put(edge);
  edgeView.addEdge(edge);
  return edge;
}

/**
 * A lone node released on another after a completed dwell: it moves to a free spot beside the
 * target, and an edge goes from the target to it.
 * @param {object} dragged
 * @param {object} target
 * @returns {Promise<void>}
 */
export async function connectDropped(dragged, target) {
  if (!state.current) return;
  const spot = spotBeside(target, dragged.w, dragged.h, dragged.id, nodeView.allRecords());
  dragged.x = spot.x;
  dragged.y = spot.y;
  nodeView.refresh(dragged);
  await nodes.put(dragged);
  await connect(target.id, dragged.id);
  edgeView.updateFor(dragged.id);
  groupView.refitForNode(dragged.id);
  await saveProject();
}

/**
 * A press of the primary button in connect mode, seen before any other handler of the board.
 * On another node it connects and goes no further; anywhere else it ends the mode and goes on
 * (a press on the empty board then also starts a pan).
 * @param {PointerEvent} e
 * @returns {boolean} whether the press was taken
 */
export function connectPress(e) {
  const origin = state.connectingFrom;
  if (!origin) return false;
  const target = nodeView.nodeAt(e.clientX, e.clientY);
  stopConnecting();
  if (!target || target.id === origin.id) return false;
  e.preventDefault();
  e.stopPropagation();
  run(async () => {
    await connect(origin.id, target.id);
    await saveProject();
  });
  return true;
}

/**
 * Shows a node's passage in the PDF pane, bringing the PDF panel back if it was collapsed. A note
 * without a source does nothing; a source whose document has left the project, or whose page is
 * not in it, says so.
 * @param {object} record
 * @returns {Promise<void>}
 */
export async function openSource(record) {
  const source = record.source;
  if (!source || typeof source !== 'object') return;
  const project = state.current;
  if (!project) return;
  const doc = await documents.get(source.docId, project.id);
  if (!doc) {
    toast('La fonte non è più nel progetto', 'error');
    return;
  }
  // The passage is what was asked for: a hidden PDF panel would show nothing of it.
  showPdfPanel();
  await openDoc(doc.id);
  // A document that could not be opened has said so already.
  if (currentDocId() !== doc.id) return;
  if (!showSource(source)) toast('Pagina non trovata nella fonte', 'error');
}

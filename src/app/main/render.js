// Filling the board from the store when a project opens, and emptying it when one is left.
// Glossary: migraElenco — converts a node's older style key `list` into markers in its text.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as edgeView from '../canvas/edge.js';
import * as groupView from '../canvas/group.js';
import { applyListToText } from '../canvas/lists.js';
import { isRecord } from '../plaindata.js';
import { nodes, edges, groups } from '../store.js';
import { reportFailure } from '../ui/toast.js';
import { stopConnecting } from './connectmode.js';
import { forgetPendingPoint, resetHistory, updateHistoryButtons } from './undo.js';
import { exitFocus, setGroups } from './groupview.js';
import { clearSearch } from './search.js';
import { refreshOverview } from './overview.js';
import { leaveReview } from './study.js';
import { refreshReviewMarks } from './reviewmarks.js';
import { refreshCoverage } from './coverage.js';
import { state, stillOpen } from './state.js';

/** The newest loading of the board: an older one that finishes later draws nothing. */
let rendering = 0;

/**
 * Nodes saved when the list kind was a style key have no markers in their text, and their lists
 * would silently turn into bare lines: the markers are written into the text once, over all
 * lines (numbers for "number", bullets for any other value), the key goes, and the node is
 * stored. An empty or "none" key just goes, with nothing stored.
 * @param {object} record a node record, changed in place
 */
export function migraElenco(record) {
  const style = record.style;
  if (!isRecord(style) || !('list' in style)) return;
  const old = style.list;
  delete style.list;
  if (old === undefined || old === null || old === '' || old === 'none') return;
  if (typeof record.text === 'string') {
    record.text = applyListToText(record.text, old === 'number' ? 'number' : 'bullet');
  }
  nodes.put(record).catch(reportFailure);
}

/** A viewport record from a file as the board can take it: only finite numbers. */
function storedView(view) {
  const out = { panX: 0, panY: 0, zoom: 1 };
  if (!isRecord(view)) return out;
  for (const key of /** @type {const} */ (['panX', 'panY', 'zoom'])) {
    if (typeof view[key] === 'number' && Number.isFinite(view[key])) out[key] = view[key];
  }
  if (!(out.zoom > 0)) out.zoom = 1;
  return out;
}

/** Empties the node, edge and group views, with the open group and connect mode. */
function clearViews() {
  leaveReview({ restore: false });
  exitFocus();
  stopConnecting();
  groupView.clearGroups();
  edgeView.clearEdges();
  nodeView.clearNodes();
}

/**
 * Fills the board from the store for the open project: nodes (in store order, each through
 * migraElenco), then edges (their paths need the nodes), then groups (their frames are sized on
 * the nodes); then the stored view, the history's point zero, and the derived views.
 * @returns {Promise<void>}
 */
export async function renderBoard() {
  const project = state.current;
  if (!project) return;
  const turn = ++rendering;
  clearViews();
  const [nodeList, edgeList, groupList] = await Promise.all([
    nodes.listByProject(project.id),
    edges.listByProject(project.id),
    groups.listByProject(project.id),
  ]);
  // Another project was opened meanwhile, or this one again (its own loading draws it).
  if (turn !== rendering || !stillOpen(project)) return;

  for (const record of nodeList) migraElenco(record);
  nodeView.addNodes(nodeList);
  edgeView.addEdges(edgeList);
  state.projectGroups = groupList;
  setGroups(groupList);

  // Reported like any change of view, so it is saved again shortly (and updatedAt moves).
  viewport.setViewport(storedView(project.viewport));

  resetHistory();
  clearSearch();
  refreshOverview();
  refreshReviewMarks();
  refreshCoverage();
}

/**
 * Empties the board when the project is left: views, overview labels, search, groups, the open
 * group and connect mode; a pending undo point is dropped.
 */
export function clearBoard() {
  forgetPendingPoint();
  clearViews();
  state.projectGroups = [];
  clearSearch();
  refreshOverview();
  refreshCoverage();
  updateHistoryButtons();
}

// Printing the flowchart: the "Stampa" button and Ctrl+P reach printBoard, which gathers the
// board (nodes, the drawn edges, the group records and the selection) and hands it to the
// printer.

import * as nodeView from '../canvas/node.js';
import { edgeDrawings } from '../canvas/edge.js';
import { nodeGeometry } from '../canvas/nodestyle.js';
import { printFlowchart } from '../print.js';
import { reportFailure, toast } from '../ui/toast.js';
import { state } from './state.js';

const EMPTY = 'Niente da stampare: la lavagna è vuota';

/**
 * The board as printing needs it: each node with its box, the drawn edges, the open project's
 * groups and the selected ids. A node whose view is in the page has its drawn height (all read
 * after one layout); the height of the others is laid out by the print itself.
 * @returns {import('../printsvg.js').PrintBoard}
 */
export function boardForPrint() {
  // The views in the page, without building the others.
  const shown = new Map(nodeView.shownViews().map((view) => [view.getAttribute('data-id'), view]));
  const nodes = nodeView.allRecords().map((record) => {
    const box = nodeGeometry(record);
    const view = shown.get(String(record.id));
    if (!view) return { record, box };
    return { record, box: { ...box, h: Math.max(box.h, view.offsetHeight) }, drawn: true };
  });
  return {
    nodes,
    edges: edgeDrawings(),
    groups: Array.isArray(state.projectGroups) ? state.projectGroups : [],
    selectedIds: nodeView.selectedIds(),
  };
}

/** Prints the open project's flowchart; an empty board says there is nothing to print. */
export function printBoard() {
  if (!state.current) return;
  if (nodeView.allRecords().length === 0) {
    toast(EMPTY);
    return;
  }
  // Text being typed into a node is part of the board the user sees.
  nodeView.commitEdit();
  printFlowchart(boardForPrint())
    .then((printed) => {
      if (!printed) toast(EMPTY);
    })
    .catch(reportFailure);
}

// Printing the flowchart: the "Stampa" button and Ctrl+P reach `later.print`, which gathers the
// board as it is laid out (nodes with their drawn boxes, the drawn edges, the group records and
// the selection) and hands it to the printer.

import * as nodeView from '../canvas/node.js';
import { edgeDrawings } from '../canvas/edge.js';
import { printFlowchart } from '../print.js';
import { reportFailure, toast } from '../ui/toast.js';
import { later } from './seams.js';
import { state } from './state.js';

/**
 * The board as printing needs it: each node with its box as drawn (the record's height is only
 * a minimum), the drawn edges, the open project's groups and the selected ids.
 * @returns {import('../printsvg.js').PrintBoard}
 */
export function boardForPrint() {
  const nodes = [];
  for (const record of nodeView.allRecords()) {
    const box = nodeView.displayedBox(record.id);
    if (box) nodes.push({ record, box });
  }
  return {
    nodes,
    edges: edgeDrawings(),
    groups: Array.isArray(state.projectGroups) ? state.projectGroups : [],
    selectedIds: nodeView.selectedIds(),
  };
}

/** @param {AbortSignal} [signal] */
export function initPrint(signal) {
  later.print = () => {
    // Text being typed into a node is part of the board the user sees.
    nodeView.commitEdit();
    printFlowchart(boardForPrint())
      .then((printed) => {
        if (!printed) toast('Niente da stampare: la lavagna è vuota');
      })
      .catch(reportFailure);
  };
  signal?.addEventListener('abort', () => (later.print = null), { once: true });
}

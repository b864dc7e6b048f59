// The board: composition root of the viewport, nodes, edges, inspectors and the board's
// commands. initBoard reads as the order in which they are wired; each step is one call.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as edgeView from '../canvas/edge.js';
import * as groupView from '../canvas/group.js';
import { zoomLabel } from '../canvas/space.js';
import { initBoardCreate } from '../canvas/boardcreate.js';
import { saveViewport } from './workarea.js';
import { edgeChanged, nodeChanged, run } from './project.js';
import { initUndoButtons } from './undo.js';
import { connectDropped, openSource } from './connect.js';
import { connectMove } from './connectmode.js';
import { createNoteAtCenter } from './edit.js';
import { backgroundContextMenu, backgroundDoubleClick, backgroundPress, showEdgeMenu, showNodeMenu } from './menus.js';
import { initKeys } from './keys.js';
import { initSearch } from './search.js';
import { initGroupView } from './groups.js';
import { initOverviewLabels, refreshOverview } from './overview.js';
import { initMarqueeSelection } from './marquee.js';
import { openPagesMenu, printBoard } from './print.js';
import { initPaste } from './clipboard.js';
import { offerReview } from './study.js';
import { state, $ } from './state.js';

/** The viewport, with the zoom label, the saved view and the overview following every change. */
function wireViewport(signal) {
  viewport.initBoard($('board'), $('board-world'), {
    signal,
    onViewportChange: (view) => {
      // Every step of a pan comes here: the label is written only when it reads differently.
      const label = zoomLabel(view.zoom);
      const shown = $('board-zoom-value');
      if (shown.textContent !== label) shown.textContent = label;
      // A walk moves the view from node to node: the view saved stays the one it started from.
      if (!state.studying) saveViewport(view);
      refreshOverview();
    },
  });
}

/**
 * The records that move with a pressed node: the rest of the selection when it holds this node
 * and another; else the other members of its group, unless that group is open; else none.
 * @param {string} id
 */
function groupSiblings(id) {
  const selected = nodeMarks.selectedIds();
  if (selected.length > 1 && selected.includes(id)) {
    return selected
      .filter((other) => other !== id)
      .map((other) => nodeView.getRecord(other))
      .filter(Boolean);
  }
  const group = state.projectGroups.find((g) => Array.isArray(g.nodeIds) && g.nodeIds.includes(id));
  if (!group || group.id === state.focusedGroupId) return [];
  return group.nodeIds
    .filter((other) => other !== id)
    .map((other) => nodeView.getRecord(other))
    .filter(Boolean);
}

/** The node view and what its gestures report. */
function wireNodes(signal) {
  nodeView.initNodes($('board-nodes'), {
    signal,
    onChange: nodeChanged,
    onMove: (record) => {
      edgeView.updateFor(record.id);
      groupView.refitForNode(record.id);
      refreshOverview();
    },
    onOpenSource: (record) => run(() => openSource(record)),
    onDropOnNode: (dragged, target) => run(() => connectDropped(dragged, target)),
    getGroupSiblings: groupSiblings,
    onContextMenu: showNodeMenu,
    isSelectMode: () => state.cursorMode === 'select',
  });
}

/** The edge view: anchors dragged by hand, and the edge menu. */
function wireEdges(signal) {
  edgeView.initEdges($('board-edges'), nodeView.getRecord, {
    signal,
    onChange: edgeChanged,
    onContextMenu: showEdgeMenu,
  });
}

/** Connect mode, the background press, the board menu and the background double click. */
function wireBoardGestures(signal) {
  const board = $('board');
  // Capture phase: these presses are examined before any handler of the board.
  board.addEventListener('pointerdown', backgroundPress, { capture: true, signal });
  board.addEventListener('pointermove', connectMove, { signal });
  board.addEventListener('contextmenu', backgroundContextMenu, { signal });
  initBoardCreate(board, backgroundDoubleClick, { signal });
}

/** The board's buttons: zoom, "+ Nota", printing, "Ripasso", undo and redo. */
function wireButtons(signal) {
  $('board-zoom-out').addEventListener('click', () => viewport.zoomOut(), { signal });
  $('board-zoom-in').addEventListener('click', () => viewport.zoomIn(), { signal });
  $('btn-add-note').addEventListener('click', () => run(createNoteAtCenter), { signal });
  $('btn-print').addEventListener('click', printBoard, { signal });
  $('btn-print-pages').addEventListener('click', (e) => openPagesMenu(/** @type {HTMLElement} */ (e.currentTarget)), {
    signal,
  });
  $('btn-review').addEventListener('click', () => offerReview(), { signal });
  initUndoButtons(signal);
}

/**
 * Wires the board and everything on it, once at start-up, in this order: the viewport, the
 * views that derive from the board (overview labels, search, group frames), the nodes and edges,
 * the gestures on the empty board, the buttons, then the keys and paste.
 * @param {AbortSignal} [signal]
 */
export function initBoard(signal) {
  wireViewport(signal);
  initOverviewLabels(signal);
  initSearch(signal);
  initGroupView(signal);
  wireNodes(signal);
  wireEdges(signal);
  initMarqueeSelection(signal);
  wireBoardGestures(signal);
  wireButtons(signal);
  initKeys(signal);
  initPaste(signal);
}

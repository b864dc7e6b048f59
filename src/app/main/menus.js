// The board's presses, menus and double clicks: the background press, the board menu, the
// background double click, the node inspector with its actions (single and bulk), and the edge
// inspector.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import * as groupView from '../canvas/group.js';
import { alignNodes, distributeNodes, matchSize } from '../canvas/layout.js';
import { isPlaced } from '../canvas/edgepath.js';
import { listTypeOf } from '../canvas/lists.js';
import { showMenu } from '../ui/contextmenu.js';
import { openNodeInspector, openEdgeInspector } from '../ui/inspector.js';
import { openKeysDialog } from '../keymap.js';
import { run } from './project.js';
import { connectPress } from './connect.js';
import { startConnecting } from './connectmode.js';
import {
  createNodeAt,
  createNoteCenteredOn,
  deleteEdge,
  deleteNode,
  deleteNodes,
  duplicateNode,
  fitToView,
  selectedRecords,
} from './edit.js';
import {
  applyEdgeStyle,
  applyGeometry,
  applyList,
  applyNodeStyle,
  fitNodeToContent,
  resetEdgeAnchors,
} from './style.js';
import { copyNodeStyle, copyNodes, hasCopiedNodes, hasCopiedStyle, pasteNodeStyle, pasteNodes } from './clipboard.js';
import { createGroupFromSelection, renameGroup, showGroupMenu, ungroup } from './groups.js';
import { enterFocus, exitFocus, groupOf, insideFocused } from './groupview.js';
import { exportProject } from './exportfile.js';
import { reviewMarksShown, toggleReviewMarks } from './reviewmarks.js';
import { exportCanvas } from './exportcanvas.js';
import { exportImage } from './exportimage.js';
import { state } from './state.js';

/** The bulk commands need this many selected nodes; distribution needs three. */
const BULK_MIN = 2;
const DISTRIBUTE_MIN = 3;

/** @param {EventTarget|null} target @returns {boolean} whether it lies in the board's toolbar */
const onToolbar = (target) => target instanceof Element && target.closest('.board-toolbar') !== null;

/**
 * A press of the primary button on the board, seen before the board's own handlers: connect mode
 * first; then, without Shift and off the nodes, the selection is cleared (with Shift the press
 * adds through the marquee), and a press outside the open group closes it. The press goes on to
 * the board (pan, marquee) unless connect mode took it.
 * @param {PointerEvent} e
 */
export function backgroundPress(e) {
  if (e.button !== 0) return;
  // The floating toolbar is not the board: its buttons work as buttons even over a node, and
  // connect mode stays on, so the view can be zoomed while looking for the other node.
  if (onToolbar(e.target)) return;
  if (connectPress(e)) return;
  const onNode = nodeView.nodeAt(e.clientX, e.clientY) !== null;
  if (!e.shiftKey && !onNode) nodeMarks.clearSelected();
  if (state.focusedGroupId && !insideFocused(e)) exitFocus();
}

/** @returns {import('../ui/contextmenu.js').MenuItem[]} the board menu's entries at a world point */
function boardMenuItems(world) {
  return [
    { label: '+ Nota', action: () => run(() => createNoteCenteredOn(world)) },
    { label: 'Adatta alla vista', action: fitToView },
    { label: 'Seleziona tutto', action: () => nodeView.selectAll() },
    { label: 'Mostra ripasso', checked: reviewMarksShown(), action: toggleReviewMarks },
    'sep',
    { label: 'Esporta progetto (JSON)', action: () => run(() => exportProject(false)) },
    { label: 'Esporta con nome…', action: () => run(() => exportProject(true)) },
    { label: 'Esporta immagine…', action: () => run(() => exportImage(false)) },
    { label: 'Esporta JSON Canvas…', action: () => run(exportCanvas) },
    { label: 'Scorciatoie da tastiera…', action: openKeysDialog },
  ];
}

/**
 * A secondary click on the board that is neither on a node nor on an edge (those open their
 * own): the group's menu inside a group's area, the board menu elsewhere.
 * @param {MouseEvent} e
 */
export function backgroundContextMenu(e) {
  if (e.defaultPrevented) return;
  e.preventDefault();
  if (onToolbar(e.target) || nodeView.nodeAt(e.clientX, e.clientY)) return;
  const world = viewport.toWorld(e.clientX, e.clientY);
  const group = groupView.groupAt(world.x, world.y);
  if (group) {
    showGroupMenu(group, e.clientX, e.clientY, world);
    return;
  }
  showMenu(e.clientX, e.clientY, boardMenuItems(world));
}

/**
 * A double click on the board off the nodes, at a world point: on a group's label, rename it; in
 * a group's area, open the group; elsewhere a new note with its top-left corner there. The label
 * test is geometric, so it holds wherever the double click was delivered.
 * @param {number} x
 * @param {number} y
 */
export function backgroundDoubleClick(x, y) {
  const label = groupView.labelAt(x, y);
  if (label) {
    groupView.renameInline(label.id);
    return;
  }
  const group = groupView.groupAt(x, y);
  if (group) {
    enterFocus(group);
    return;
  }
  run(() => createNodeAt(x, y));
}

/** Actions of the single form, in their order. */
function singleActions(record) {
  const actions = [
    { label: 'Crea connessione da qui', action: () => startConnecting(record) },
    { label: 'Modifica testo', action: () => nodeView.startEdit(record) },
  ];
  actions.push({ label: 'Copia', action: () => copyNodes([record]) });
  if (hasCopiedNodes()) actions.push({ label: 'Incolla', action: () => run(pasteNodes) });
  actions.push(
    { label: 'Duplica', action: () => run(() => duplicateNode(record)) },
    { label: 'Adatta al contenuto', action: () => fitNodeToContent(record) },
  );
  actions.push({ label: 'Copia stile', action: () => copyNodeStyle(record) });
  if (hasCopiedStyle()) actions.push({ label: 'Incolla stile', action: () => pasteNodeStyle(record) });
  const group = groupOf(record.id);
  if (group) {
    const open = state.focusedGroupId === group.id;
    actions.push(
      open
        ? { label: 'Richiudi gruppo', action: exitFocus }
        : { label: 'Apri gruppo', action: () => enterFocus(group) },
      { label: 'Rinomina gruppo…', action: () => run(() => renameGroup(group)) },
      { label: 'Sciogli gruppo', action: () => run(() => ungroup(group)) },
    );
  }
  actions.push({ label: 'Elimina nota', danger: true, action: () => run(() => deleteNode(record)) });
  return actions;
}

/** Actions of the bulk form, for N selected nodes, opened on `record`, one of them. */
function bulkActions(record, n) {
  const actions = [
    { label: `Raggruppa ${n} note`, action: () => run(createGroupFromSelection) },
    { label: `Copia ${n} caselle`, action: () => copyNodes(selectedRecords()) },
    { label: 'Esporta immagine…', action: () => run(() => exportImage(true)) },
  ];
  if (hasCopiedNodes()) actions.push({ label: 'Incolla', action: () => run(pasteNodes) });
  if (hasCopiedStyle()) {
    actions.push({ label: `Incolla stile su ${n} note`, action: () => pasteNodeStyle(record) });
  }
  actions.push({ label: `Elimina ${n} note`, danger: true, action: () => run(() => deleteNodes(selectedRecords())) });
  return actions;
}

/**
 * The node inspector at the pointer, with the node's actions. The bulk form only when the
 * selection holds at least two nodes and this one: otherwise formatting would reach nodes the
 * user is not looking at.
 * @param {object} record
 * @param {number} x
 * @param {number} y
 */
export function showNodeMenu(record, x, y) {
  const ids = nodeMarks.selectedIds();
  const common = { onStyle: applyNodeStyle, onList: applyList, listType: listTypeOf };
  if (ids.length < BULK_MIN || !ids.includes(record.id)) {
    openNodeInspector(record, x, y, { ...common, actions: singleActions(record) });
    return;
  }
  const n = ids.length;
  const onSelection = (change) => applyGeometry(nodeMarks.selectedIds(), change);
  openNodeInspector(record, x, y, {
    ...common,
    actions: bulkActions(record, n),
    title: `${n} caselle selezionate`,
    onAlign: (kind) => onSelection((records) => alignNodes(records, kind)),
    onMatchSize: (dim, ext) => onSelection((records) => matchSize(records, dim, ext)),
    // Below three nodes distribution is not offered at all, rather than shown doing nothing.
    onDistribute: n >= DISTRIBUTE_MIN ? (axis) => onSelection((records) => distributeNodes(records, axis)) : undefined,
  });
}

/**
 * The edge inspector at the pointer: its style, automatic anchors again (only when one was
 * placed by hand), and deletion.
 * @param {object} record
 * @param {number} x
 * @param {number} y
 */
export function showEdgeMenu(record, x, y) {
  const actions = [];
  if (isPlaced(record.anchorFrom) || isPlaced(record.anchorTo)) {
    actions.push({ label: 'Reimposta agganci automatici', action: () => resetEdgeAnchors(record) });
  }
  actions.push({ label: 'Elimina freccia', danger: true, action: () => run(() => deleteEdge(record)) });
  openEdgeInspector(record, x, y, { onStyle: applyEdgeStyle, actions });
}

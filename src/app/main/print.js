// Printing the flowchart: the "Stampa" button and Ctrl+P reach printBoard, which gathers the
// board (nodes, the drawn edges, the group records and the selection) and hands it to the
// printer.

import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import { edgeDrawings } from '../canvas/edge.js';
import { nodeGeometry } from '../canvas/nodestyle.js';
import { imageBox, printFlowchart } from '../print.js';
import { legibilityQuestion, tilePlan } from '../printtiles.js';
import { askChoice } from '../ui/modal.js';
import { showMenu } from '../ui/contextmenu.js';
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
    selectedIds: nodeMarks.selectedIds(),
  };
}

/** Whether the legibility question is open. */
let asking = false;

/** Where the last answer to "one sheet or several" is kept. */
export const PAGES_KEY = 'tramelot.printPages';

/** @returns {'one'|'many'} the remembered choice; one sheet until several were chosen */
export function rememberedPages() {
  try {
    return localStorage.getItem(PAGES_KEY) === 'many' ? 'many' : 'one';
  } catch {
    return 'one';
  }
}

function remember(pages) {
  try {
    localStorage.setItem(PAGES_KEY, pages);
  } catch {
    // Without storage the choice lasts for this print only.
  }
}

/**
 * The choice of one sheet or several, in a menu under the button beside "Stampa"; the next
 * prints follow it (a board that reads well on one sheet takes one sheet all the same).
 * @param {HTMLElement} button
 */
export function openPagesMenu(button) {
  const r = button.getBoundingClientRect();
  const pages = rememberedPages();
  showMenu(r.left, r.bottom + 4, [
    { label: 'Una pagina', checked: pages === 'one', action: () => remember('one') },
    { label: 'Più pagine', checked: pages === 'many', action: () => remember('many') },
  ]);
}

/**
 * One sheet or several for an image. Text that would print below 6 pt on one sheet asks, and
 * the answer is remembered; otherwise the remembered choice holds, several sheets only when the
 * plan needs more than one tile.
 * @param {{box: import('../geometry.js').Box, smallest: number}} image
 * @returns {Promise<'one'|'many'|null>} null when the question was dismissed
 */
export async function choosePages(image) {
  const question = legibilityQuestion(imageBox(image), image.smallest);
  if (question) {
    // A second print asked while the question is open is the same print.
    if (asking) return null;
    asking = true;
    let answer;
    try {
      answer = await askChoice('Stampa', question, 'Più pagine', 'Una pagina');
    } finally {
      asking = false;
    }
    if (answer === null) return null;
    const pages = answer === 'first' ? 'many' : 'one';
    remember(pages);
    return pages;
  }
  if (rememberedPages() === 'one') return 'one';
  return tilePlan(imageBox(image), image.smallest).tiles.length > 1 ? 'many' : 'one';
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
  printFlowchart(boardForPrint(), { name: state.current.name ?? '', choosePages })
    .then((printed) => {
      if (!printed) toast(EMPTY);
    })
    .catch(reportFailure);
}

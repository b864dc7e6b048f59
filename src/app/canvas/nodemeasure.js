// Reading the node views' layout: the boxes they take as drawn, the height a node's content needs
// at a width, and the topmost view under a world point. A view out of the page is put in for the
// moment and taken out again. node.js owns the views and their order and calls in.

import { TEXT_NODE_H, TEXT_NODE_W } from '../model.js';
import { nodeGeometry } from './nodestyle.js';

/** @typedef {{record: object, view: HTMLElement|null, shown: boolean}} Viewed an entry of node.js */

/** @returns {number} v when it is a finite number, else `d` */
export const num = (v, d) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
/** @returns {number} v when it is a finite number not below 0, else `d` */
export const size = (v, d) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : d);

/**
 * The drawn boxes of some nodes with one layout of the page: the views out of the page are put
 * in together (on top: where a view lies in the order does not change its size), measured, and
 * taken out again.
 * @param {Viewed[]} entries
 * @param {HTMLElement|null} layer
 * @param {(entry: Viewed) => HTMLElement} viewOf the entry's view, built when it was not yet
 * @returns {Map<unknown, {x: number, y: number, w: number, h: number}>} by record id
 */
export function drawnBoxes(entries, layer, viewOf) {
  const visiting = [];
  const fragment = document.createDocumentFragment();
  for (const entry of entries) {
    if (!entry.shown && layer) {
      visiting.push(viewOf(entry));
      fragment.append(viewOf(entry));
    }
  }
  layer?.append(fragment);
  const out = new Map();
  for (const entry of entries) {
    const view = viewOf(entry);
    const g = nodeGeometry(entry.record);
    out.set(entry.record.id, { x: g.x, y: g.y, w: view.offsetWidth, h: Math.max(g.h, view.offsetHeight) });
  }
  for (const view of visiting) view.remove();
  return out;
}

/**
 * The height a view's content needs laid out `w` wide with no minimum height: inner padding
 * included, border excluded. The view keeps its placement.
 * @param {HTMLElement} view
 * @param {number} w world units
 * @param {HTMLElement|null} visit the layer to put the view in for the moment (it is out of the page)
 * @returns {number}
 */
export function neededHeight(view, w, visit) {
  if (visit) visit.append(view);
  const s = view.style;
  const [width, minHeight] = [s.width, s.minHeight];
  s.width = `${w}px`;
  s.minHeight = '0px';
  const h = view.clientHeight;
  s.width = width;
  s.minHeight = minHeight;
  if (visit) view.remove();
  return h;
}

/**
 * The topmost entry whose view lies under a world point, from the records and the view order,
 * not by asking the page for the elements under the point: that question walks every view of
 * the board, and the drag of a node asks it at every pointer step. Only a node whose box lies
 * under the point has its drawn height read (a view may be taller than `h`). Views out of the
 * page and views that ignore the pointer are not hit.
 * @template {Viewed} E
 * @param {Iterable<E>} entries bottom to top
 * @param {number} px
 * @param {number} py
 * @param {Set<unknown>|null} skip ids to look through
 * @returns {E|null}
 */
export function topAt(entries, px, py, skip) {
  /** @type {E|null} */
  let top = null;
  for (const entry of entries) {
    const r = entry.record;
    const x = num(r.x, 0);
    if (px < x || px >= x + size(r.w, TEXT_NODE_W)) continue;
    const y = num(r.y, 0);
    if (py < y || skip?.has(r.id)) continue;
    // A view out of the page is far from the visible part, where no point of the board is.
    if (!entry.shown || !entry.view) continue;
    if (py >= y + size(r.h, TEXT_NODE_H) && py >= y + entry.view.offsetHeight) continue;
    if (getComputedStyle(entry.view).pointerEvents === 'none') continue;
    top = entry; // a later view lies on top of an earlier one
  }
  return top;
}

// The page elements of the column: only the pages near the view have one. A page coming near
// gets a fresh entry and element, placed where the viewer says; one going away is unloaded and
// its element removed. A long document thus costs a few elements, whatever its length.

import { newPage, sizePage, unload } from './pages.js';

/** @typedef {import('./pages.js').Page} Page */

/**
 * @typedef {object} Keeper
 * @property {HTMLElement} column the element the pages are placed in
 * @property {Map<number, Page>} pages the pages that have an element, by number
 * @property {(page: Page) => void} onShown a page got its element (overlays join it)
 * @property {(page: Page) => void} onGone a page lost it
 */

/**
 * @param {HTMLElement} column
 * @param {{onShown?: (page: Page) => void, onGone?: (page: Page) => void}} [hooks]
 * @returns {Keeper}
 */
export function newKeeper(column, { onShown = () => {}, onGone = () => {} } = {}) {
  return { column, pages: new Map(), onShown, onGone };
}

/**
 * Takes an entry made elsewhere (page 1, shown before the column is known) as the keeper's own.
 * @param {Keeper} k @param {Page} page
 */
export function adopt(k, page) {
  k.pages.set(page.num, page);
  if (page.el.parentNode !== k.column) k.column.append(page.el);
}

/**
 * @typedef {object} Place where a page goes and at what size
 * @property {number} top in the column element, px
 * @property {number} w @property {number} h its size in PDF space (its own or a stand-in)
 * @property {boolean} sized whether that size is its own
 * @property {any} proxy the engine's page, or null until asked
 */

/**
 * Keeps elements for pages from..to only: removes the others, makes the missing ones, and puts
 * each where `placeOf` says, at the zoom.
 * @param {Keeper} k @param {number} from @param {number} to page numbers, inclusive
 * @param {(num: number) => Place} placeOf
 * @param {number} scale
 * @returns {Page[]} the pages made now, in page order (not yet announced: see announce)
 */
export function keep(k, from, to, placeOf, scale) {
  for (const [num, page] of k.pages) if (num < from || num > to) remove(k, page);
  const made = [];
  const fresh = document.createDocumentFragment();
  for (let num = from; num <= to; num++) {
    const place = placeOf(num);
    let page = k.pages.get(num);
    if (!page) {
      page = newPage(num, place.proxy, place.w, place.h);
      page.sized = place.sized;
      k.pages.set(num, page);
      made.push(page);
      fresh.append(page.el);
    }
    // A stand-in size follows the column until the page's own arrives.
    if (!page.sized) [page.w, page.h, page.sized] = [place.w, place.h, place.sized];
    if (!page.proxy && place.proxy) page.proxy = place.proxy;
    fit(page, place.top, scale);
  }
  k.column.append(fresh);
  return made;
}

/** Calls onShown for pages just made, once the viewer's state holds them. @param {Keeper} k @param {Page[]} made */
export function announce(k, made) {
  for (const page of made) if (k.pages.get(page.num) === page) k.onShown(page);
}

/**
 * Puts a page at its place and size; only what changed is written, so a scroll that moves no
 * page writes nothing.
 * @param {Page} page @param {number} top @param {number} scale
 */
function fit(page, top, scale) {
  const size = `${page.w}×${page.h}@${scale}`;
  if (page.fitted !== size) {
    sizePage(page, scale);
    page.fitted = size;
  }
  if (page.top !== top) {
    page.el.style.top = `${top}px`;
    page.top = top;
  }
}

/** @param {Keeper} k @param {Page} page */
function remove(k, page) {
  k.pages.delete(page.num);
  k.onGone(page);
  unload(page);
  page.el.remove();
}

/** Removes every page. @param {Keeper} k */
export function clear(k) {
  for (const page of [...k.pages.values()]) remove(k, page);
}

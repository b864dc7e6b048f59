// Which entries of a layer have their elements in the page. Every entry is kept in the layer's
// drawing order (a later one lies on top); on a large board only those near the visible part
// are in the page (cull.js, followed through sight.js), and one in use stays wherever it lies.
// A new choice puts in at once what is on screen and lets the rest wait (latebuild.js). The node
// and edge layers each keep one and say how their entries go in and out of the page, so that a
// board of thousands costs the page what its visible part costs.

import { meets } from '../geometry.js';
import { CULL_FROM } from './cull.js';
import { lateBuild } from './latebuild.js';
import { followSight } from './sight.js';

/** @typedef {import('../geometry.js').Box} Box */

/**
 * @template {{shown: boolean}} T
 * @typedef {object} Keeper
 * @property {Set<T>} order every entry, bottom to top; change it only through the keeper
 * @property {(layer: Element, signal: AbortSignal) => void} follow follows the view for the layer
 *   inside the world container and chooses the shown entries
 * @property {() => void} forget stops counting on the view (the layer is gone)
 * @property {(entry: T, before?: T|null) => void} add an entry on top, or just under `before`
 * @property {(entries: T[]) => void} addAll entries on top, put in the page in one go
 * @property {(entry: T) => void} remove takes an entry out of the order and of the page
 * @property {() => void} clear forgets every entry (the layer empties its element itself)
 * @property {(entry: T) => boolean} wanted whether the entry belongs in the page
 * @property {(entry: T, last?: boolean) => void} show puts the entry in the page at its place
 *   (`last`: it is known to be the top one)
 * @property {(entry: T) => void} hide takes the entry out of the page
 * @property {(entry: T) => void} track shows or hides an entry whose record changed
 * @property {() => void} cull chooses the shown entries again for the view now
 * @property {() => void} viewMoved the view may have moved in this same script: a new choice when
 *   the last one no longer serves
 * @property {() => void} soon records moved: a new choice at the next frame
 */

/**
 * @template {{shown: boolean}} T
 * @param {object} o
 * @param {() => Element|null} o.container the element the entries go in (null: not set up yet)
 * @param {(entry: T) => Element|null} o.first the first element of an entry in the page
 * @param {(entry: T, parent: Node, before: Element|null) => void} o.put puts the entry's
 *   elements in `parent` before `before` (at the end for null) and marks it shown
 * @param {(entry: T) => void} o.take takes the entry's elements out of the page
 * @param {(entry: T) => Box|null} o.boxOf the world box the entry is kept for (null: wherever)
 * @param {(entry: T, kept: Box) => boolean} [o.near] whether the entry belongs with the kept
 *   rectangle: its box meets it, unless the layer knows a quicker answer
 * @param {(entry: T) => boolean} o.inUse whether the entry is in use and must stay in the page
 * @param {number} o.step how many off-screen entries go in per frame once the view stands still
 * @param {() => void} [o.done] after entries went in or out (the edges write their batches)
 * @returns {Keeper<T>}
 */
export function keepInPage({ container, first, put, take, boxOf, near, inUse, step, done = () => {} }) {
  /** @type {Set<T>} */
  const order = new Set();
  /** @type {import('./sight.js').Sight|null} the part of the world whose entries are in the page */
  let sight = null;
  /** @type {Box|null} the world rectangle the shown entries were chosen for */
  let kept = null;
  /** whether the last choice culled (the layer was large) */
  let culled = false;
  /** a pending frame that chooses the shown entries again */
  let frame = 0;

  const meetsKept =
    near ??
    ((entry, rect) => {
      const box = boxOf(entry);
      return !box || meets(rect, box);
    });

  /** @returns {boolean} whether entries are culled: a large layer in a board viewport */
  const culling = () => sight?.active === true && order.size >= CULL_FROM;

  /** @param {T} entry */
  const wanted = (entry) => !culled || !kept || meetsKept(entry, kept);

  /** @param {T} entry */
  const pinned = (entry) => entry.shown && inUse(entry);

  /** @param {T} entry @param {boolean} [last] */
  function show(entry, last = false) {
    const parent = container();
    if (entry.shown || !parent) return;
    /** @type {Element|null} */
    let next = null;
    if (!last) {
      let past = false;
      for (const e of order) {
        if (past && e.shown) {
          next = first(e);
          break;
        }
        if (e === entry) past = true;
      }
    }
    put(entry, parent, next);
  }

  /** @param {T} entry */
  function hide(entry) {
    if (!entry.shown) return;
    take(entry);
    entry.shown = false;
  }

  /**
   * Puts entries in the page at their places in the drawing order: one pass from the top,
   * each before the next one shown.
   * @param {T[]} list
   */
  function insertInOrder(list) {
    const parent = container();
    if (!parent || list.length === 0) return;
    if (list.length === 1) return show(list[0]);
    const adding = new Set(list);
    const entries = [...order];
    /** @type {Element|null} */
    let after = null;
    for (let i = entries.length - 1; i >= 0; i--) {
      const entry = entries[i];
      if (adding.has(entry) && !entry.shown) put(entry, parent, after);
      if (entry.shown) after = first(entry);
    }
  }

  /** Entries chosen for the page and not in yet: put in a few a frame once the view stands still. */
  const late = lateBuild({
    stillWaiting: (entry) => !entry.shown && order.has(entry) && wanted(entry),
    boxOf,
    visible: () => sight?.visible() ?? null,
    step,
    insert: (list) => {
      insertInOrder(list);
      done();
    },
    shown: (entry) => entry.shown,
  });

  /**
   * Chooses the shown entries again. What no longer belongs goes at once; of what comes in, the
   * entries on screen go in now and the rest wait, so that a pan past the margin or a jump out of
   * the zoom builds in its frame only what that frame shows.
   */
  function cull() {
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    if (!container()) return;
    kept = sight?.choose() ?? null;
    culled = culling();
    /** @type {T[]} */
    const adds = [];
    for (const entry of order) {
      if (wanted(entry) || pinned(entry)) {
        if (!entry.shown) adds.push(entry);
      } else if (entry.shown) hide(entry);
    }
    late.start(adds, culled ? (sight?.visible() ?? null) : null);
    done();
  }

  /** The layer crossed the size from which entries are culled: choose the shown ones again. */
  function sizeChanged() {
    if (culling() !== culled) cull();
  }

  function viewMoved() {
    if (culled && sight && !sight.serves()) cull();
  }

  return {
    order,
    follow(layer, signal) {
      sight = followSight(layer, cull, signal, late.shifted);
      cull();
    },
    forget() {
      sight = null;
      kept = null;
    },
    add(entry, before = null) {
      viewMoved(); // a view changed in this same script has not been seen yet
      const placed = before !== null && order.has(before);
      if (placed) {
        const entries = [...order];
        order.clear();
        for (const e of entries) {
          if (e === before) order.add(entry);
          if (e !== entry) order.add(e);
        }
      } else order.add(entry);
      if (wanted(entry)) show(entry, !placed);
      sizeChanged();
    },
    addAll(entries) {
      viewMoved();
      // A layer that becomes large is culled from the start: its entries are chosen as they come.
      if (!culled && sight?.active && order.size + entries.length >= CULL_FROM) {
        kept = sight.choose();
        culled = true;
      }
      const parent = container();
      const fragment = document.createDocumentFragment();
      for (const entry of entries) {
        order.add(entry);
        if (parent && wanted(entry)) put(entry, fragment, null);
      }
      parent?.append(fragment);
      sizeChanged();
    },
    remove(entry) {
      order.delete(entry);
      hide(entry);
      sizeChanged();
    },
    clear() {
      order.clear();
      late.stop();
      culled = false;
    },
    wanted,
    show,
    hide,
    track(entry) {
      if (wanted(entry)) show(entry);
      else if (entry.shown && !pinned(entry)) hide(entry);
    },
    cull,
    viewMoved,
    soon() {
      if (!culled || frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        cull();
      });
    },
  };
}

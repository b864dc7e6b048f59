// The views of a culled layer that may wait: when a layer chooses its views again, the ones on
// screen go in at once and the rest of the margin waits, to be put in a few a frame, nearest to
// the visible part first, once the view has stood still for a frame. While the view moves, only
// what comes on screen is put in. The node and edge layers each keep one.

import { meets } from '../geometry.js';
import { firstViews } from './cull.js';

/**
 * @template T
 * @typedef {object} LateBuild
 * @property {(adds: T[], visible: import('./cull.js').Rect|null) => void} start puts in now what
 *   `visible` shows of `adds` (everything when null) and lets the rest wait
 * @property {() => void} shifted the view moved within the kept part: what came on screen goes in
 * @property {() => void} stop forgets what waits
 */

/**
 * @template T
 * @param {object} o
 * @param {(entry: T) => boolean} o.stillWaiting whether a waiting entry still belongs in the page
 *   and is not there
 * @param {(entry: T) => import('./cull.js').Rect|null} o.boxOf its world box (null: always on screen)
 * @param {() => import('./cull.js').Rect|null} o.visible the world rectangle on screen now
 * @param {number} o.step how many off-screen entries go in per frame
 * @param {(entries: T[]) => void} o.insert puts entries in the page, marking them shown
 * @param {(entry: T) => boolean} o.shown whether an entry is in the page
 * @returns {LateBuild<T>}
 */
export function lateBuild({ stillWaiting, boxOf, visible, step, insert, shown }) {
  /** @type {T[]} nearest to the visible part first */
  let waiting = [];
  let frame = 0;
  /** whether the view moved since the last frame that put entries in */
  let moving = false;

  function later() {
    if (frame || waiting.length === 0) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      if (moving) {
        moving = false;
        later();
        return;
      }
      const next = firstViews(waiting.filter(stillWaiting), boxOf, visible(), step);
      waiting = next.later;
      insert(next.now);
      later();
    });
  }

  return {
    start(adds, onScreen) {
      const first = firstViews(adds, boxOf, onScreen, 0);
      waiting = first.later;
      insert(first.now);
      moving = true;
      later();
    },
    shifted() {
      if (waiting.length === 0) return;
      moving = true;
      const rect = visible();
      if (!rect) return;
      const now = waiting.filter((entry) => {
        if (!stillWaiting(entry)) return false;
        const box = boxOf(entry);
        return !box || meets(rect, box);
      });
      if (now.length === 0) return;
      insert(now);
      waiting = waiting.filter((entry) => !shown(entry));
    },
    stop() {
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      waiting = [];
    },
  };
}

// The part of the world a layer keeps drawn: the visible part of the board plus a margin
// (cull.js), followed as the board pans and zooms (the world container's transform changes)
// and as the pane changes size. A layer outside a board viewport keeps everything drawn.

import { getViewport } from './board.js';
import { keptRect, stillServes, visibleRect } from './cull.js';

/**
 * @typedef {object} Sight
 * @property {boolean} active whether the layer lies in a board viewport (else nothing is culled)
 * @property {() => import('./cull.js').Rect|null} choose the kept rectangle for the view now
 *   (null when not active); the caller then shows what meets it
 * @property {() => import('./cull.js').Rect|null} kept the rectangle last chosen
 * @property {() => boolean} serves whether the last choice still serves the view now
 * @property {() => import('./cull.js').Rect|null} visible the world rectangle on screen now (null when not active)
 */

/**
 * Follows the view for a layer inside the world container; `onMoved` is called when the view
 * moved or changed size beyond what the last chosen rectangle serves, `onView` at every other
 * move or change of size (before the frame is drawn).
 * @param {Element} layer
 * @param {() => void} onMoved
 * @param {AbortSignal} signal stops following
 * @param {() => void} [onView]
 * @returns {Sight}
 */
export function followSight(layer, onMoved, signal, onView = () => {}) {
  const viewport = /** @type {HTMLElement|null} */ (layer.closest('.board-viewport'));
  const world = layer.parentElement;
  /** @type {import('./cull.js').Rect|null} */
  let kept = null;
  const size = { w: 0, h: 0 };

  const onScreen = () =>
    // A hidden pane measures nothing: the window's size stands in for it.
    visibleRect(getViewport(), size.w || globalThis.innerWidth || 1280, size.h || globalThis.innerHeight || 800);

  const sight = {
    active: viewport !== null && world !== null,
    choose: () => (kept = sight.active ? keptRect(onScreen(), getViewport().zoom) : null),
    kept: () => kept,
    serves: () => !sight.active || stillServes(kept, onScreen()),
    visible: () => (sight.active ? onScreen() : null),
  };
  if (!sight.active || !viewport || !world) return sight;

  size.w = viewport.clientWidth;
  size.h = viewport.clientHeight;
  const check = () => (sight.serves() ? onView() : onMoved());
  const moved = new MutationObserver(check);
  moved.observe(world, { attributes: true, attributeFilter: ['style'] });
  const sized = new ResizeObserver(() => {
    size.w = viewport.clientWidth;
    size.h = viewport.clientHeight;
    check();
  });
  sized.observe(viewport);
  signal.addEventListener(
    'abort',
    () => {
      moved.disconnect();
      sized.disconnect();
    },
    { once: true },
  );
  return sight;
}

// The marquee: Shift + drag on the empty board draws a box and adds every node it touches to
// the selection, live while the pointer moves. The box is drawn in viewport space, outside the
// transformed world, so its border stays one pixel at every zoom; the nodes it takes are worked
// out in world space, on the records.

import { marqueeSelection, screenBox, takenIds, worldBox } from './marqueebox.js';

/**
 * @typedef {object} MarqueeDeps
 * @property {(clientX: number, clientY: number) => {x: number, y: number}} toWorld
 * @property {() => object[]} records the live node records
 * @property {() => string[]} baseSelection the ids selected when a gesture begins
 * @property {(ids: string[]) => void} onSelect replaces the selection
 * @property {AbortSignal} [signal] removes the listeners and ends a gesture under way
 */

/**
 * @typedef {object} Gesture
 * @property {number} pointerId the only record of a gesture under way (not the capture state)
 * @property {HTMLElement} view
 * @property {{x: number, y: number}} startScreen the press point in viewport space
 * @property {{x: number, y: number}} startWorld
 * @property {string[]} base
 * @property {{left: number, top: number}} origin the viewport's corner on screen at the press
 */

/** @type {Gesture|null} */
let gesture = null;

/**
 * Registers the gesture on the board viewport; once at start-up.
 * @param {HTMLElement} viewport the board viewport (#board)
 * @param {MarqueeDeps} deps
 */
export function initMarquee(viewport, deps) {
  const { signal } = deps;
  const world = viewport.querySelector('.board-world');

  // Only the empty board: the viewport itself or the world outside the node layer. Nodes, group
  // labels and edge handles stop their own presses; the toolbar is not the board.
  const onBoard = (target) =>
    target === viewport ||
    (target instanceof Element && world?.contains(target) === true && !target.closest('.board-nodes'));

  /** @param {PointerEvent} e */
  const press = (e) => {
    if (gesture || e.button !== 0 || !e.shiftKey || !onBoard(e.target)) return;
    e.preventDefault(); // no text selection starts
    const r = viewport.getBoundingClientRect();
    const origin = { left: r.left + viewport.clientLeft, top: r.top + viewport.clientTop };
    const view = document.createElement('div');
    view.className = 'marquee';
    view.hidden = true; // nothing to show before the pointer moves
    viewport.append(view);
    gesture = {
      pointerId: e.pointerId,
      view,
      startScreen: { x: e.clientX - origin.left, y: e.clientY - origin.top },
      startWorld: deps.toWorld(e.clientX, e.clientY),
      base: deps.baseSelection(),
      origin,
    };
    try {
      viewport.setPointerCapture(e.pointerId);
    } catch {
      // A refused capture only means moves outside the viewport do not arrive.
    }
  };

  /** @param {PointerEvent} e */
  const move = (e) => {
    if (!gesture || e.pointerId !== gesture.pointerId) return;
    const g = gesture;
    const here = { x: e.clientX - g.origin.left, y: e.clientY - g.origin.top };
    const b = screenBox(g.startScreen, here);
    g.view.style.cssText = `left:${b.left}px;top:${b.top}px;width:${b.width}px;height:${b.height}px`;
    g.view.hidden = false;
    const box = worldBox(g.startWorld, deps.toWorld(e.clientX, e.clientY));
    deps.onSelect(marqueeSelection(g.base, takenIds(deps.records(), box)));
  };

  /** @param {PointerEvent} e */
  const end = (e) => {
    if (gesture && e.pointerId === gesture.pointerId) stop();
  };

  const opts = { signal };
  viewport.addEventListener('pointerdown', press, opts);
  viewport.addEventListener('pointermove', move, opts);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    viewport.addEventListener(type, end, opts);
  }
  signal?.addEventListener('abort', stop, { once: true });
}

/** @returns {boolean} whether a marquee is being drawn */
export function isMarqueeActive() {
  return gesture !== null;
}

/** Ends a gesture under way: the box goes, the selection stays as last set. */
function stop() {
  gesture?.view.remove();
  gesture = null;
}

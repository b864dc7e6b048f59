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
 * @property {{x: number, y: number}|null} point the latest pointer position not yet taken
 * @property {number} frame the frame request of that position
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
      point: null,
      frame: 0,
    };
    try {
      viewport.setPointerCapture(e.pointerId);
    } catch {
      // A refused capture only means moves outside the viewport do not arrive.
    }
  };

  // One step per frame, taken at the frame's start: the point is read while the page's layout
  // is still the one just drawn, and the writes of the step are drawn right after. Worked out
  // at each move instead, a second move within a frame would make the page lay out the
  // previous step's marks again just to convert a point.
  const step = () => {
    const g = gesture;
    if (!g?.point) return;
    const { x, y } = g.point;
    g.point = null;
    cancelAnimationFrame(g.frame);
    const box = worldBox(g.startWorld, deps.toWorld(x, y)); // the read before any write
    const b = screenBox(g.startScreen, { x: x - g.origin.left, y: y - g.origin.top });
    g.view.style.cssText = `left:${b.left}px;top:${b.top}px;width:${b.width}px;height:${b.height}px`;
    g.view.hidden = false;
    deps.onSelect(marqueeSelection(g.base, takenIds(deps.records(), box)));
  };

  /** @param {PointerEvent} e */
  const move = (e) => {
    if (!gesture || e.pointerId !== gesture.pointerId) return;
    if (!gesture.point) gesture.frame = requestAnimationFrame(step);
    gesture.point = { x: e.clientX, y: e.clientY };
  };

  /** @param {PointerEvent} e */
  const end = (e) => {
    if (!gesture || e.pointerId !== gesture.pointerId) return;
    // A release right after a move still takes what the box reached.
    if (e.type === 'pointerup') step();
    stop();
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
  if (!gesture) return;
  cancelAnimationFrame(gesture.frame);
  gesture.view.remove();
  gesture = null;
}

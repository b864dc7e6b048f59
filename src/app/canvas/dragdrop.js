// Dragging a passage from the PDF onto the board, without the platform's drag and drop: the
// ghost and the pointer must be ours at every instant, and the dwell-to-connect depends on it.
// A press on the text selection arms the gesture; 5 px of movement make it a drag; a release over
// the board drops the passage there, beside the node dwelt on when the dwell had completed.
// The selection functions come from the caller: the board knows nothing of the PDF.
// A drag step is worked out once a frame, at the frame's start, for the last pointer position:
// the board is read (its rectangle, the node under the pointer) before anything is written (the
// dwell light, the ghost), so a step never makes the page lay itself out twice, and a pointer
// that reports faster than the screen draws costs one step a frame.

import { createDwell } from './dwell.js';
import { isOverBoard as boardHas, toWorld as boardToWorld } from './board.js';
import { GHOST_OFFSET, placeGhost } from './ghostplace.js';
import { nodeAt as boardNodeAt } from './node.js';

export { GHOST_OFFSET };

/** Movement after a press on the selection beyond which the press is a drag, in screen px. */
export const DRAG_THRESHOLD = 5;
/** Characters of the passage shown in the ghost: it says what is dragged, it does not hold it. */
export const GHOST_CHARS = 90;
/** Added to the selection's hit margin for pen and touch, which aim less precisely. */
export const TOUCH_PAD = 12;
/**
 * Longest wait for a display frame before a drag step runs anyway: a busy machine can hold frames
 * back for hundreds of ms, and the dwell, which starts in the step, must not wait for them.
 */
export const STEP_WAIT_MS = 50;

/** @param {string} text @returns {string} the text, cut to GHOST_CHARS characters plus "…" */
export function ghostText(text) {
  const chars = Array.from(String(text ?? ''));
  return chars.length <= GHOST_CHARS ? chars.join('') : `${chars.slice(0, GHOST_CHARS).join('')}…`;
}

/** The ghost: one box fixed to the window above everything, never the pointer's target. */
function domGhost() {
  /** @type {HTMLElement|null} */
  let el = null;
  let last = '';
  return {
    /** @returns {{w: number, h: number}} its size, measured once: the text does not change */
    show(text) {
      el = document.createElement('div');
      el.className = 'drag-ghost';
      el.textContent = text;
      document.body.append(el);
      last = '';
      const r = el.getBoundingClientRect();
      return { w: r.width, h: r.height };
    },
    // Placed by left/top, not by a transform: in this web view the style and layout that follow
    // a new transform on the fixed box took 4 to 8 ms a step (a board of 1,000 nodes beside an
    // open PDF), against under 1 ms for a new left/top, which moves only an out-of-flow box.
    move(x, y) {
      const at = `${x},${y}`;
      if (!el || at === last) return;
      el.style.left = `${x}px`;
      el.style.top = `${y}px`;
      last = at;
    },
    hide() {
      el?.remove();
      el = null;
    },
  };
}

const FRAMES = {
  request: (fn) => requestAnimationFrame(fn),
  cancel: (id) => cancelAnimationFrame(id),
};

const windowSize = () => ({ w: globalThis.innerWidth ?? 0, h: globalThis.innerHeight ?? 0 });

/**
 * The gesture itself, free of listeners: the page calls it with its pointer events, tests with
 * plain objects. Hooks default to doing nothing; the board's operations to board.js and node.js.
 * @param {object} deps
 * @param {() => object|null} deps.getSelectionRef the selection as a SourceRef, or null
 * @param {(x: number, y: number, extra?: number) => boolean} deps.isPointInSelection
 * @param {() => void} [deps.clearSelection]
 * @param {(ref: object, x: number, y: number, target: object|null) => void} [deps.onDrop]
 *   released over the board: world point, completed dwell target or null
 * @param {(node: object|null) => void} [deps.onDwellChange]
 * @param {(x: number, y: number) => boolean} [deps.isOverBoard]
 * @param {(x: number, y: number) => {x: number, y: number}} [deps.toWorld]
 * @param {(x: number, y: number) => object|null} [deps.nodeAt]
 * @param {{show(text: string): {w: number, h: number}, move(x: number, y: number): void, hide(): void}} [deps.ghost]
 *   shown with its text (answering its size), moved to a top-left corner in window px
 * @param {() => {w: number, h: number}} [deps.viewSize] the window's size
 * @param {(on: boolean) => void} [deps.setDragging] the window's dragging state
 * @param {object} [deps.timers] for the dwell (tests)
 * @param {{request(fn: () => void): any, cancel(id: any): void}} [deps.frames] the display's
 *   frames (tests)
 */
export function createPassageDrag({
  getSelectionRef,
  isPointInSelection,
  clearSelection = () => {},
  onDrop = () => {},
  onDwellChange = () => {},
  isOverBoard = boardHas,
  toWorld = boardToWorld,
  nodeAt = boardNodeAt,
  ghost = domGhost(),
  viewSize = windowSize,
  setDragging = () => {},
  timers = globalThis,
  frames = FRAMES,
}) {
  const dwell = createDwell((node) => onDwellChange(node), timers);
  /** @type {{ref: object, x: number, y: number, id: number}|null} */
  let armed = null;
  /** @type {{ref: object, id: number, size: {w: number, h: number}}|null} */
  let dragging = null;
  /** The last pointer position not yet followed, and whether a step is asked for it (a frame, or
   * the fallback timer when frames are slow to come). */
  let pending = null;
  let waiting = false;
  let frameId = null;
  let fallback = null;

  /** Drops the frame and the fallback timer asked for the step. */
  function unschedule() {
    frames.cancel(frameId);
    timers.clearTimeout(fallback);
  }

  function cleanUp() {
    if (waiting) unschedule();
    waiting = false;
    pending = null;
    dwell.reset();
    if (dragging) {
      ghost.hide();
      setDragging(false);
    }
    armed = null;
    dragging = null;
  }

  // One step of the drag: reads first, then writes.
  function follow() {
    if (waiting) unschedule();
    waiting = false;
    if (!dragging || !pending) return;
    const { x, y } = pending;
    pending = null;
    const node = isOverBoard(x, y) ? nodeAt(x, y) : null;
    dwell.track(x, y, node);
    const at = placeGhost(x, y, dragging.size, viewSize());
    ghost.move(at.x, at.y);
  }

  function followLater(e) {
    pending = { x: e.clientX, y: e.clientY };
    if (waiting) return;
    waiting = true;
    fallback = timers.setTimeout(follow, STEP_WAIT_MS);
    frameId = frames.request(follow);
  }

  /** The step still waiting for its frame, now: a release must see where the pointer went. */
  function flush() {
    if (!waiting) return;
    follow();
  }

  return {
    /** A press in the PDF pane. @returns {boolean} whether it armed the drag */
    press(e) {
      if (e.button !== 0 || armed || dragging) return false;
      const pad = e.pointerType && e.pointerType !== 'mouse' ? TOUCH_PAD : 0;
      if (!isPointInSelection(e.clientX, e.clientY, pad)) return false;
      const ref = getSelectionRef();
      if (!ref) return false;
      e.preventDefault?.();
      armed = { ref, x: e.clientX, y: e.clientY, id: e.pointerId };
      return true;
    },
    move(e) {
      if (dragging) {
        if (e.pointerId === dragging.id) followLater(e);
        return;
      }
      if (!armed || e.pointerId !== armed.id) return;
      if (Math.hypot(e.clientX - armed.x, e.clientY - armed.y) < DRAG_THRESHOLD) return;
      // The ghost is measured before the window's dragging state restyles the whole page; it is
      // placed in the step, before it is first drawn.
      const size = ghost.show(ghostText(armed.ref.text)) ?? { w: 0, h: 0 };
      dragging = { ref: armed.ref, id: armed.id, size };
      armed = null;
      setDragging(true);
      followLater(e);
    },
    release(e) {
      if (dragging && e.pointerId !== dragging.id) return;
      if (!dragging) {
        if (armed && e.pointerId === armed.id) armed = null;
        return;
      }
      flush();
      const { ref } = dragging;
      const over = isOverBoard(e.clientX, e.clientY);
      const point = toWorld(e.clientX, e.clientY);
      const target = dwell.target();
      cleanUp();
      // Released elsewhere: nothing is made and the selection stays for another try.
      if (!over) return;
      onDrop(ref, point.x, point.y, target);
      clearSelection();
    },
    /** A cancelled pointer; without an event (window left, shut down) whatever is under way. */
    cancel(e) {
      const active = dragging ?? armed;
      if (e && active && e.pointerId !== active.id) return;
      cleanUp();
    },
    isDragging: () => dragging !== null,
    isArmed: () => armed !== null,
  };
}

/** @type {ReturnType<typeof createPassageDrag>|null} */
let current = null;

/**
 * Takes the press on the PDF pane's scroll area and the moves, releases and cancels on the whole
 * window, since leaving the PDF pane is the point of the gesture. Once at start-up.
 * @param {HTMLElement} pdfScroll
 * @param {Parameters<typeof createPassageDrag>[0] & {signal?: AbortSignal}} hooks
 */
export function initDragDrop(pdfScroll, { signal, ...hooks }) {
  const root = document.documentElement;
  const drag = createPassageDrag({
    ...hooks,
    setDragging: (on) => root.classList.toggle('dragging-note', on),
  });
  current = drag;
  const opts = { signal };
  pdfScroll.addEventListener('pointerdown', (e) => drag.press(e), opts);
  // The press on the selection must neither start a new selection nor a native text drag.
  const holdSelection = (e) => {
    if (drag.isArmed() || drag.isDragging()) e.preventDefault();
  };
  pdfScroll.addEventListener('mousedown', holdSelection, opts);
  window.addEventListener('selectstart', holdSelection, { capture: true, signal });
  window.addEventListener('dragstart', holdSelection, { capture: true, signal });
  window.addEventListener('pointermove', (e) => drag.move(e), opts);
  window.addEventListener('pointerup', (e) => drag.release(e), opts);
  window.addEventListener('pointercancel', (e) => drag.cancel(e), opts);
  window.addEventListener('blur', () => drag.cancel(), opts);
  // A pen or finger press in the selection must not move the selection's handles: the text
  // layers give up their own touch handling while any text is selected.
  document.addEventListener(
    'selectionchange',
    () => {
      const sel = document.getSelection();
      pdfScroll.classList.toggle('has-selection', !!sel && !sel.isCollapsed && sel.toString().length > 0);
    },
    opts,
  );
  signal?.addEventListener('abort', () => {
    drag.cancel();
    if (current === drag) current = null;
  });
}

/** @returns {boolean} whether a passage is being dragged from the PDF */
export function isDragging() {
  return current?.isDragging() ?? false;
}

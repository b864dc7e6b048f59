// Gestures of the PDF pane: Ctrl+wheel zoom, panning with the middle button or with Space held,
// and the two-finger pinch. Selecting text is the commonest gesture on a PDF, so nothing here
// ever starts from a plain primary press on a page.

import { WHEEL_STEP } from './space.js';

/**
 * @typedef {object} ViewerAccess what the gestures need of the viewer
 * @property {() => boolean} isOpen a document is shown
 * @property {() => number} zoom
 * @property {(next: number, anchorY?: number, skipRender?: boolean) => void} setZoom
 * @property {(x: number, y: number) => number|null} pageAt
 * @property {(x: number, y: number) => boolean} inSelection a press there drags the passage
 * @property {() => void} updateVisible
 * @property {AbortSignal} [signal] removes every listener
 */

const isSpace = (e) => e.code === 'Space' || e.key === ' ';

/** @param {EventTarget|null} target @returns {boolean} a field or editable text, where Space types */
function isTextField(target) {
  const el = /** @type {HTMLElement} */ (target);
  if (!el || el.nodeType !== 1) return false;
  return el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName);
}

/**
 * Listens for the pane's gestures.
 * @param {HTMLElement} scroll the pane's scroll area
 * @param {ViewerAccess} view
 * @returns {{isPinching: () => boolean, reset: () => void}} reset ends a pan or pinch under way
 */
export function initGestures(scroll, view) {
  const { signal } = view;
  const on = (target, type, fn, opts = {}) => target.addEventListener(type, fn, { signal, ...opts });

  /** @type {{id: number, x: number, y: number}|null} the pointer and where it was last */
  let pan = null;
  let spaceHeld = false;
  let pointerOver = false;
  /** @type {Map<number, {x: number, y: number}>} touch points on the pane */
  const touches = new Map();
  /** @type {{dist: number, next: number, anchorY: number, frame: number}|null} */
  let pinch = null;

  // ---- Ctrl+wheel: zoom about the pane's middle; without Ctrl the wheel scrolls as usual.
  on(
    scroll,
    'wheel',
    (e) => {
      if (!e.ctrlKey || !view.isOpen()) return;
      e.preventDefault();
      if (e.deltaY < 0) view.setZoom(view.zoom() * WHEEL_STEP);
      else if (e.deltaY > 0) view.setZoom(view.zoom() / WHEEL_STEP);
    },
    { passive: false },
  );

  // ---- Space: the pan key while the pointer is over the pane and no field has the keys.
  const releaseSpace = () => {
    spaceHeld = false;
    scroll.classList.remove('space-held');
  };
  on(scroll, 'pointerenter', () => (pointerOver = true));
  on(scroll, 'pointerleave', () => (pointerOver = false));
  on(window, 'keydown', (e) => {
    if (!isSpace(e) || isTextField(e.target)) return;
    // The repeats of a Space held as the pan key stay its own wherever the pointer has gone since
    // (a passage dragged out to the board): each would page the document down.
    if (!pointerOver && !(spaceHeld && e.repeat)) return;
    // Every repeat too: one suppressed key-down would still let the held key page down.
    e.preventDefault();
    if (!spaceHeld) {
      spaceHeld = true;
      scroll.classList.add('space-held');
    }
  });
  on(window, 'keyup', (e) => {
    if (!isSpace(e)) return;
    // The key was the pan's: it must not also press the focused button on its way up.
    if (spaceHeld) e.preventDefault();
    releaseSpace();
  });
  // A dialog opening while Space is down would otherwise leave the pan key stuck.
  on(window, 'blur', releaseSpace);

  // ---- pan
  const endPan = () => {
    if (!pan) return;
    const { id } = pan;
    pan = null;
    scroll.classList.remove('panning');
    if (scroll.hasPointerCapture?.(id)) scroll.releasePointerCapture(id);
  };

  const startPan = (e) => {
    e.preventDefault();
    try {
      scroll.setPointerCapture(e.pointerId);
    } catch {
      // the pan works without capture too
    }
    pan = { id: e.pointerId, x: e.clientX, y: e.clientY };
    scroll.classList.add('panning');
  };

  on(scroll, 'pointerdown', (e) => {
    if (e.pointerType === 'touch') return touchDown(e);
    if (pan || !view.isOpen()) return;
    if (e.button === 1) return startPan(e);
    if (e.button !== 0) return;
    // A primary press pans only with Space held or on the margins, and never inside the
    // selection: that press belongs to the drag of the passage.
    if (view.inSelection(e.clientX, e.clientY)) return;
    if (spaceHeld || view.pageAt(e.clientX, e.clientY) === null) startPan(e);
  });
  // The pan's moves and release are watched on the window: when the capture was refused they
  // land wherever the pointer is, and a release off the pane would leave the pan stuck.
  on(window, 'pointermove', (e) => {
    if (e.pointerType === 'touch') return touchMove(e);
    if (!pan || e.pointerId !== pan.id) return;
    // Released where no event reached us (outside the window, with no capture): no button left.
    if (e.buttons === 0) return endPan();
    // By the move since the last one, not since the start: the viewer may set the scroll
    // position itself while the pointer rests (a long document's scroll bar catching up).
    scroll.scrollLeft -= e.clientX - pan.x;
    scroll.scrollTop -= e.clientY - pan.y;
    pan.x = e.clientX;
    pan.y = e.clientY;
  });
  const onEnd = (e) => {
    if (e.pointerType === 'touch') return touchEnd(e);
    if (pan && e.pointerId === pan.id) endPan();
  };
  for (const type of ['pointerup', 'pointercancel']) on(window, type, onEnd);
  on(scroll, 'lostpointercapture', onEnd);
  // The window losing the pointer mid-pan (a dialog, another application) ends it too.
  on(window, 'blur', endPan);

  // ---- pinch: one zoom step per display frame, bitmaps only stretched until the end.
  // A second finger must not scroll or zoom the page while the pinch runs.
  on(scroll, 'touchmove', (e) => e.touches.length > 1 && e.cancelable && e.preventDefault(), { passive: false });

  const distance = () => {
    const [a, b] = touches.values();
    return Math.hypot(a.x - b.x, a.y - b.y);
  };

  function touchDown(e) {
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (touches.size !== 2 || !view.isOpen()) return;
    e.preventDefault();
    endPan();
    pinch = { dist: distance(), next: 0, anchorY: 0, frame: 0 };
  }

  function touchMove(e) {
    if (!touches.has(e.pointerId)) return;
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    const current = pinch;
    if (!current || touches.size < 2) return;
    e.preventDefault();
    const [a, b] = touches.values();
    current.next = distance();
    current.anchorY = (a.y + b.y) / 2 - scroll.getBoundingClientRect().top;
    current.frame ||= requestAnimationFrame(() => {
      current.frame = 0;
      if (pinch !== current || !(current.dist > 0)) return;
      view.setZoom((view.zoom() * current.next) / current.dist, current.anchorY, true);
      current.dist = current.next;
    });
  }

  function touchEnd(e) {
    touches.delete(e.pointerId);
    if (pinch && touches.size < 2) endPinch(true);
  }

  /** Ends a pinch: a pending step is dropped; the pages now in view are drawn once. */
  function endPinch(redraw) {
    if (!pinch) return;
    if (pinch.frame) cancelAnimationFrame(pinch.frame);
    pinch = null;
    if (redraw) view.updateVisible();
  }

  return {
    isPinching: () => pinch !== null,
    reset() {
      endPan();
      endPinch(false);
    },
  };
}

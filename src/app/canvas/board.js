// The board viewport: the one owner of pan and zoom. It turns wheel, drag and pinch on the
// empty board into one transform on one world container, and offers the only conversions
// between pointer (screen) coordinates and world coordinates. No node, edge or group is touched
// when the view moves.

import {
  DEFAULT_VIEW,
  FIT_PAD,
  VISIBLE_MARGIN,
  ZOOM_STEP,
  centeredView,
  fitView,
  mergeView,
  pinchView,
  rectInView,
  viewportToWorld,
  wheelPan,
  wheelZoom,
  worldToViewport,
  zoomAbout,
} from './space.js';

/** @typedef {import('./space.js').View} View */

/** @type {View} */
let view = { ...DEFAULT_VIEW };
/** @type {HTMLElement|null} */
let viewportEl = null;
/** @type {HTMLElement|null} */
let worldEl = null;
/** @type {((view: View) => void)|undefined} */
let onChange;

// Gesture state: pointers pressed on the empty board (id → last screen position, in the order
// they went down), the pan and the pinch snapshot.
/** @type {Map<number, {x: number, y: number}>} */
const pointers = new Map();
/** @type {{ id: number, x: number, y: number, panX: number, panY: number }|null} */
let pan = null;
/** @type {{ distance: number, zoom: number, panX: number, panY: number, mx: number, my: number }|null} */
let pinch = null;

/**
 * Takes the viewport and its world container, registers the wheel, pan and pinch handlers and
 * keeps the change listener. Everything is undone when `signal` aborts.
 * @param {HTMLElement} viewport the element that clips the board (#board)
 * @param {HTMLElement} world the container of the four layers, moved by the one transform
 * @param {{ onViewportChange?: (view: View) => void, signal?: AbortSignal }} [options]
 *   onViewportChange runs synchronously after every change with a fresh record, also at every
 *   pointer move of a pan: keep it cheap.
 */
export function initBoard(viewport, world, { onViewportChange, signal } = {}) {
  viewportEl = viewport;
  worldEl = world;
  onChange = onViewportChange;
  view = { ...DEFAULT_VIEW };
  endGestures();
  applyTransform();

  const opts = { signal };
  viewport.addEventListener('wheel', onWheel, { passive: false, signal });
  viewport.addEventListener('pointerdown', onPointerDown, opts);
  viewport.addEventListener('pointermove', onPointerMove, opts);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    viewport.addEventListener(type, onPointerEnd, opts);
  }
  signal?.addEventListener('abort', () => {
    endGestures();
    if (viewportEl === viewport) viewportEl = worldEl = onChange = null;
  });
}

/** @returns {View} the current view, a new record */
export function getViewport() {
  return { ...view };
}

/** @returns {number} screen pixels per world unit */
export function getZoom() {
  return view.zoom;
}

/**
 * Sets the view: a field left out keeps its value, the zoom is clamped to [0.2, 3]. Applies the
 * transform and notifies on every call, even when nothing changed.
 * @param {Partial<View>} [next]
 */
export function setViewport(next) {
  view = mergeView(view, next);
  applyTransform();
  onChange?.({ ...view });
}

/**
 * Zooms about a screen point, or about the viewport centre when none is given. A zoom that the
 * limits leave unchanged does nothing and notifies nobody.
 * @param {number} next
 * @param {number} [clientX]
 * @param {number} [clientY]
 */
export function setZoom(next, clientX, clientY) {
  const r = rect();
  const given = Number.isFinite(clientX) && Number.isFinite(clientY);
  const sx = given ? clientX - r.left : r.width / 2;
  const sy = given ? clientY - r.top : r.height / 2;
  const changed = zoomAbout(view, next, sx, sy);
  if (changed) setViewport(changed);
}

/** One step in (× 1.25) about the viewport centre. */
export function zoomIn() {
  setZoom(view.zoom * ZOOM_STEP);
}

/** One step out (÷ 1.25) about the viewport centre. */
export function zoomOut() {
  setZoom(view.zoom / ZOOM_STEP);
}

/**
 * Frames a world rectangle with `pad` screen px around it; a missing or empty one changes
 * nothing.
 * @param {{ x: number, y: number, w: number, h: number }} rectangle
 * @param {number} [pad]
 */
export function fitTo(rectangle, pad = FIT_PAD) {
  const r = rect();
  const next = fitView(rectangle, r.width, r.height, pad);
  if (next) setViewport(next);
}

/** Brings a world point to the viewport centre, keeping the zoom. */
export function centerOn(wx, wy) {
  const r = rect();
  setViewport(centeredView(view.zoom, wx, wy, r.width, r.height));
}

/** @returns {{x: number, y: number}} the world point under a screen point */
export function toWorld(clientX, clientY) {
  const r = rect();
  return viewportToWorld(view, clientX - r.left, clientY - r.top);
}

/** @returns {{x: number, y: number}} the screen point of a world point */
export function toScreen(wx, wy) {
  const r = rect();
  const p = worldToViewport(view, wx, wy);
  return { x: p.x + r.left, y: p.y + r.top };
}

/**
 * Whether a world rectangle lies wholly inside the viewport with `margin` screen px to spare.
 * @param {{ x: number, y: number, w: number, h: number }} rectangle
 * @param {number} [margin]
 */
export function isRectVisible(rectangle, margin = VISIBLE_MARGIN) {
  const r = rect();
  return rectInView(view, rectangle, r.width, r.height, margin);
}

/** Whether a screen point lies inside the viewport, its border line included. */
export function isOverBoard(clientX, clientY) {
  if (!viewportEl) return false;
  const r = rect();
  return clientX >= r.left && clientX <= r.right && clientY >= r.top && clientY <= r.bottom;
}

/** @returns {{x: number, y: number}} the world point at the viewport centre */
export function centerWorld() {
  const r = rect();
  return viewportToWorld(view, r.width / 2, r.height / 2);
}

// ---- internals ----

const NO_RECT = { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };

// Read at every call: the splitter and the window move the viewport without telling anyone.
function rect() {
  return viewportEl ? viewportEl.getBoundingClientRect() : NO_RECT;
}

function applyTransform() {
  if (worldEl) {
    worldEl.style.transform = `translate(${view.panX}px, ${view.panY}px) scale(${view.zoom})`;
  }
}

function setPanning(on) {
  viewportEl?.classList.toggle('panning', on);
}

function endGestures() {
  pointers.clear();
  pan = null;
  pinch = null;
  setPanning(false);
}

/** @param {WheelEvent} e */
function onWheel(e) {
  // The page itself never scrolls or zooms under the board.
  e.preventDefault();
  if (e.ctrlKey) {
    setZoom(wheelZoom(view.zoom, e.deltaY), e.clientX, e.clientY);
    return;
  }
  const { dx, dy } = wheelPan(e, rect().height);
  if (dx === 0 && dy === 0) return;
  setViewport({ panX: view.panX - dx, panY: view.panY - dy });
}

// A press belongs to the board when it lands on the empty viewport or inside the world but
// not on a node. Nodes, group labels and edge handles stop their presses themselves; the
// check on the node layer also keeps a press on a node from panning if one slipped through.
// Anything else inside the viewport (the floating toolbar) is not the board.
function isBoardPress(target) {
  if (target === viewportEl) return true;
  if (!(target instanceof Element) || !worldEl?.contains(target)) return false;
  return !target.closest('.board-nodes');
}

/** @param {PointerEvent} e */
function onPointerDown(e) {
  if (e.button !== 0 || e.shiftKey || !isBoardPress(e.target)) return;
  if (pointers.has(e.pointerId)) return;
  pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
  try {
    viewportEl.setPointerCapture(e.pointerId);
  } catch {
    // A refused capture only means moves outside the viewport do not arrive.
  }
  if (pointers.size === 1) startPan(e.pointerId);
  else if (pointers.size === 2) startPinch();
}

function startPan(id) {
  const p = pointers.get(id);
  pan = { id, x: p.x, y: p.y, panX: view.panX, panY: view.panY };
  setPanning(true);
}

function startPinch() {
  pan = null;
  setPanning(false);
  const [a, b] = firstTwo();
  const r = rect();
  pinch = {
    distance: Math.hypot(b.x - a.x, b.y - a.y),
    zoom: view.zoom,
    panX: view.panX,
    panY: view.panY,
    mx: (a.x + b.x) / 2 - r.left,
    my: (a.y + b.y) / 2 - r.top,
  };
}

function firstTwo() {
  const it = pointers.values();
  return [it.next().value, it.next().value];
}

/** @param {PointerEvent} e */
function onPointerMove(e) {
  const p = pointers.get(e.pointerId);
  if (!p) return;
  p.x = e.clientX;
  p.y = e.clientY;
  if (pinch) {
    const [a, b] = firstTwo();
    setViewport(pinchView(pinch, Math.hypot(b.x - a.x, b.y - a.y)));
  } else if (pan && pan.id === e.pointerId) {
    // Screen pixels, not divided by the zoom: the world follows the hand.
    setViewport({ panX: pan.panX + (p.x - pan.x), panY: pan.panY + (p.y - pan.y) });
  }
}

/** @param {PointerEvent} e */
function onPointerEnd(e) {
  if (!pointers.delete(e.pointerId)) return;
  if (pointers.size === 0) {
    endGestures();
  } else if (pinch && pointers.size === 1) {
    // The finger left on the glass goes on panning from where it is: no jump.
    pinch = null;
    startPan(pointers.keys().next().value);
  } else if (pinch) {
    // One of three or more fingers lifted: the pinch goes on with the first two still down,
    // measured afresh from the current view so that the new pair does not make the view jump.
    startPinch();
  } else if (pan?.id === e.pointerId) {
    pan = null;
    setPanning(false);
  }
}

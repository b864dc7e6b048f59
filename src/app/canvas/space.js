// World ↔ viewport arithmetic of the board, on plain view records {panX, panY, zoom}.
//
// viewport = world × zoom + (panX, panY). The world origin sits at the top-left corner of the
// world container, so no other offset enters any formula. Everything here is in viewport space
// (pixels from the viewport's top-left corner); board.js adds the viewport's screen position.

export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 3;
/** Factor of one press of "+" or "−". */
export const ZOOM_STEP = 1.25;
/** Factor of one Ctrl+wheel event, whatever the size of its delta. */
export const WHEEL_STEP = 1.1;
/** Default margin of fitTo, in screen px. */
export const FIT_PAD = 60;
/** Default margin of isRectVisible, in screen px. */
export const VISIBLE_MARGIN = 24;
/** Pixels per wheel line, for wheels that report lines instead of pixels. */
export const WHEEL_LINE_PX = 16;

/** The view of a project that has none stored. */
export const DEFAULT_VIEW = Object.freeze({ panX: 0, panY: 0, zoom: 1 });

/**
 * @typedef {{ panX: number, panY: number, zoom: number }} View
 * @typedef {{ x: number, y: number, w: number, h: number }} Rect
 */

/** @param {number} z @returns {number} z within [MIN_ZOOM, MAX_ZOOM] */
export function clampZoom(z) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
}

/**
 * The view after a partial update: a field left out, or one that is not a finite number (a
 * hand-edited project file), keeps its current value; the zoom is clamped.
 * @param {View} view
 * @param {Partial<View>} [next]
 * @returns {View}
 */
export function mergeView(view, next = {}) {
  const pick = (key) => (Number.isFinite(next?.[key]) ? next[key] : view[key]);
  return { panX: pick('panX'), panY: pick('panY'), zoom: clampZoom(pick('zoom')) };
}

/** World point shown at a viewport point. */
export function viewportToWorld(view, vx, vy) {
  return { x: (vx - view.panX) / view.zoom, y: (vy - view.panY) / view.zoom };
}

/** Viewport point at which a world point is shown. */
export function worldToViewport(view, wx, wy) {
  return { x: wx * view.zoom + view.panX, y: wy * view.zoom + view.panY };
}

/**
 * The view zoomed to `next` about a viewport point: the world point under the pivot stays
 * under it. Null when the clamped zoom equals the current one (nothing to do, nothing to report).
 * @param {View} view
 * @param {number} next
 * @param {number} sx pivot, viewport space
 * @param {number} sy
 * @returns {View|null}
 */
export function zoomAbout(view, next, sx, sy) {
  if (!Number.isFinite(next)) return null;
  const zoom = clampZoom(next);
  if (zoom === view.zoom) return null;
  return viewAnchoring(view, sx, sy, zoom);
}

/**
 * The view at `zoom` that keeps the world point shown at (sx, sy) under `view` at (sx, sy).
 * @param {View} view
 * @param {number} sx
 * @param {number} sy
 * @param {number} zoom already clamped
 * @returns {View}
 */
export function viewAnchoring(view, sx, sy, zoom) {
  const w = viewportToWorld(view, sx, sy);
  return { panX: sx - w.x * zoom, panY: sy - w.y * zoom, zoom };
}

/**
 * The view that frames a world rectangle in a viewport of width × height, `pad` screen px to
 * spare, centred. Null for a missing or empty rectangle.
 * @param {Rect} rect
 * @param {number} width
 * @param {number} height
 * @param {number} [pad]
 * @returns {View|null}
 */
export function fitView(rect, width, height, pad = FIT_PAD) {
  if (!rect || !(rect.w > 0) || !(rect.h > 0)) return null;
  const zoom = clampZoom(Math.min((width - 2 * pad) / rect.w, (height - 2 * pad) / rect.h));
  return centeredView(zoom, rect.x + rect.w / 2, rect.y + rect.h / 2, width, height);
}

/** The view at `zoom` that shows world (wx, wy) at the centre of a width × height viewport. */
export function centeredView(zoom, wx, wy, width, height) {
  return { panX: width / 2 - wx * zoom, panY: height / 2 - wy * zoom, zoom };
}

/**
 * Whether a world rectangle lies wholly inside a width × height viewport with `margin` px to
 * spare on every side. A box that touches the border is visible to the arithmetic but not to
 * the reader, hence the margin.
 * @param {View} view
 * @param {Rect} rect
 * @param {number} width
 * @param {number} height
 * @param {number} [margin]
 */
export function rectInView(view, rect, width, height, margin = VISIBLE_MARGIN) {
  const a = worldToViewport(view, rect.x, rect.y);
  const b = worldToViewport(view, rect.x + rect.w, rect.y + rect.h);
  return a.x >= margin && b.x <= width - margin && a.y >= margin && b.y <= height - margin;
}

/**
 * The pan of one wheel event without Ctrl, in screen px: (dx, dy) to subtract from the pan.
 * With Shift the axes swap, but only for an event that still carries a vertical delta: GTK
 * already turns Shift + vertical wheel into a horizontal one, and swapping that again would pan
 * vertically.
 * @param {{ deltaX: number, deltaY: number, deltaMode?: number, shiftKey?: boolean }} e
 * @param {number} pagePx size of a "page" for wheels that report pages
 * @returns {{ dx: number, dy: number }}
 */
export function wheelPan(e, pagePx) {
  const unit = e.deltaMode === 1 ? WHEEL_LINE_PX : e.deltaMode === 2 ? pagePx : 1;
  const dx = (e.deltaX || 0) * unit;
  const dy = (e.deltaY || 0) * unit;
  return e.shiftKey && dy !== 0 ? { dx: dy, dy: dx } : { dx, dy };
}

/**
 * The zoom one Ctrl+wheel event asks for: one step in when the wheel turns away from the user
 * (negative vertical delta), one step out otherwise, a zero delta included.
 * @param {number} zoom
 * @param {number} deltaY
 */
export function wheelZoom(zoom, deltaY) {
  return deltaY < 0 ? zoom * WHEEL_STEP : zoom / WHEEL_STEP;
}

/**
 * The view during a pinch: the snapshot's zoom scaled by how far the fingers spread, about the
 * snapshot's midpoint, so the world point under the first midpoint stays put, also at the zoom
 * limits, and moving both fingers together does not pan.
 * @param {{ distance: number, zoom: number, panX: number, panY: number, mx: number, my: number }} snap
 *   midpoint (mx, my) in viewport space
 * @param {number} distance current distance between the two fingers
 * @returns {View}
 */
export function pinchView(snap, distance) {
  // Two fingers put down on one spot would divide by zero.
  const zoom = clampZoom((snap.zoom * distance) / Math.max(snap.distance, 1));
  return viewAnchoring(snap, snap.mx, snap.my, zoom);
}

/** The zoom label of the board's header: "100%". */
export function zoomLabel(zoom) {
  return `${Math.round(zoom * 100)}%`;
}

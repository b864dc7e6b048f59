// Gestures on node views: press, move (alone, with the selection or with the group), click
// with its 250 ms timer, double click to the source, Shift+click, secondary click, and resize
// by the grip. One set of listeners on the node layer serves every view; a gesture adds its
// own move and end listeners for its pointer and removes them together when it ends.
// A move step only writes: the views' positions, then the hooks. Nothing is measured.

import { getZoom } from './board.js';
import { createDwell } from './dwell.js';
import { MIN_RESIZE_H, MIN_RESIZE_W } from './layout.js';
import { CLICK_DELAY, DRAG_THRESHOLD, nodeGeometry } from './nodestyle.js';
import { moveView, placeView } from './nodeview.js';
import { captureEditRange } from './nodeedit.js';

/**
 * @typedef {object} GestureContext internal: what node.js lends the gestures
 * @property {Record<string, Function>} hooks the node hooks, with their defaults
 * @property {(view: HTMLElement) => {record: object, view: HTMLElement}|null} entryOfView
 * @property {(id: string) => {record: object, view: HTMLElement|null}|null} entryById (a view is
 *   built only once it is needed: one far out of sight may have none)
 * @property {() => void} moved records were moved: the views near the visible part are chosen again
 * @property {(id: string) => void} toggleSelected
 * @property {() => void} clearSelected
 * @property {(x: number, y: number, exclude?: string) => object|null} nodeAt
 * @property {(record: object|null) => void} setDwell
 * @property {(record: object, view: HTMLElement, x: number, y: number) => void} startEdit
 * @property {AbortSignal} [signal]
 */

/** @type {WeakMap<HTMLElement, ReturnType<typeof setTimeout>>} the click timer of each view */
const clickTimers = new WeakMap();
/** @type {Set<AbortController>} the listeners of the gestures under way */
const running = new Set();
/** @type {WeakSet<HTMLElement>} views with a gesture under way: one at a time per view */
const busy = new WeakSet();
/** @type {ReturnType<typeof createDwell>|null} */
let dwell = null;

/** @param {HTMLElement} view */
function stopClickTimer(view) {
  const t = clickTimers.get(view);
  if (t === undefined) return false;
  clearTimeout(t);
  clickTimers.delete(view);
  return true;
}

/** @returns {boolean} whether a gesture is under way on this view */
export function isBusy(view) {
  return busy.has(view);
}

/** Ends every gesture under way without reporting (the board is being cleared). */
export function cancelGestures() {
  for (const ac of running) ac.abort();
  running.clear();
  dwell?.reset();
}

/**
 * Captures the pointer on the view and listens to its moves and end there; when the platform
 * refuses the capture, on the window, so the gesture works as long as moves arrive.
 * @returns {AbortController}
 */
function follow(view, pointerId, onMove, onEnd) {
  let captured = true;
  try {
    view.setPointerCapture(pointerId);
  } catch {
    captured = false;
  }
  const ac = new AbortController();
  running.add(ac);
  busy.add(view);
  ac.signal.addEventListener('abort', () => busy.delete(view), { once: true });
  const target = captured ? view : window;
  const opts = { signal: ac.signal };
  const end = (e) => {
    if (e.pointerId !== pointerId || ac.signal.aborted) return;
    ac.abort();
    running.delete(ac);
    onEnd(e);
  };
  target.addEventListener('pointermove', (e) => e.pointerId === pointerId && onMove(e), opts);
  target.addEventListener('pointerup', end, opts);
  target.addEventListener('pointercancel', end, opts);
  if (captured) view.addEventListener('lostpointercapture', end, opts);
  return ac;
}

/**
 * Wires the gestures of every node view on the node layer.
 * @param {HTMLElement} layer
 * @param {GestureContext} ctx
 */
export function initNodeGestures(layer, ctx) {
  const { hooks, signal } = ctx;
  dwell = createDwell((record) => ctx.setDwell(record));

  /** @returns {boolean} whether this very record is still on the board */
  const onBoard = (record) => ctx.entryById(record.id)?.record === record;

  /** @returns {{record: object, view: HTMLElement}|null} */
  const entryAt = (target) => {
    const view = target instanceof Element ? target.closest('.node') : null;
    return view && view.parentElement === layer ? ctx.entryOfView(/** @type {HTMLElement} */ (view)) : null;
  };

  layer.addEventListener(
    'pointerdown',
    (e) => {
      const entry = entryAt(e.target);
      if (!entry) return;
      // The press stops at the node: the board neither pans nor starts a marquee.
      e.stopPropagation();
      // A press inside the node being edited belongs to the caret.
      if (e.button !== 0 || entry.view.classList.contains('editing') || busy.has(entry.view)) return;
      if (/** @type {Element} */ (e.target).closest('.node-grip')) resize(e, entry);
      else press(e, entry);
    },
    { signal },
  );

  layer.addEventListener(
    'contextmenu',
    (e) => {
      const entry = entryAt(e.target);
      if (!entry) return;
      e.preventDefault();
      e.stopPropagation();
      // The text selection of an editing is gone once the menu takes the focus: keep its lines.
      captureEditRange(entry.view);
      hooks.onContextMenu(entry.record, e.clientX, e.clientY);
    },
    { signal },
  );

  // No native drag of a node's picture or text.
  layer.addEventListener('dragstart', (e) => entryAt(e.target) && e.preventDefault(), { signal });

  /** Press on the body of a node: a click or, from 4 px on, a move of its drag set. */
  function press(e, entry) {
    const { record, view } = entry;
    const sx = e.clientX;
    const sy = e.clientY;
    // The drag set: this node, then whatever moves with it that is still on the board.
    const set = [];
    const seen = new Set();
    for (const r of [record, ...(hooks.getGroupSiblings(record.id) ?? [])]) {
      const member = r && !seen.has(r.id) ? ctx.entryById(r.id) : null;
      if (!member) continue;
      seen.add(r.id);
      const { x, y } = nodeGeometry(member.record);
      set.push({ record: member.record, entry: member, x0: x, y0: y });
    }
    const lone = set.length === 1;
    let moved = false;

    follow(
      view,
      e.pointerId,
      (m) => {
        const dx = m.clientX - sx;
        const dy = m.clientY - sy;
        if (!moved) {
          if (Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
          moved = true;
          stopClickTimer(view);
          view.classList.add('dragging');
        }
        // Read before writing: the hit test then finds the layout of the last frame clean.
        if (lone) dwell?.track(m.clientX, m.clientY, ctx.nodeAt(m.clientX, m.clientY, record.id));
        const zoom = getZoom() || 1;
        const ox = dx / zoom;
        const oy = dy / zoom;
        for (const member of set) {
          member.record.x = member.x0 + ox;
          member.record.y = member.y0 + oy;
          // A view never drawn yet is drawn where its record is once it comes into sight.
          if (member.entry.view) moveView(member.entry.view, member.record.x, member.record.y);
        }
        if (!lone) ctx.moved();
        for (const member of set) hooks.onMove(member.record);
      },
      (end) => {
        view.classList.remove('dragging');
        if (!moved) {
          if (end.type === 'pointerup') click(end, entry, sx, sy);
          return;
        }
        const target = lone ? (dwell?.target() ?? null) : null;
        dwell?.reset();
        if (target && onBoard(target)) hooks.onDropOnNode(record, target);
        else for (const member of set) if (onBoard(member.record)) hooks.onChange(member.record);
      },
    );
  }

  /** A press released before 4 px: selection, double click, or the editor 250 ms later. */
  function click(e, entry, sx, sy) {
    const { record, view } = entry;
    if (e.shiftKey) {
      ctx.toggleSelected(record.id);
      return;
    }
    ctx.clearSelected();
    if (stopClickTimer(view)) {
      hooks.onOpenSource(record);
      return;
    }
    clickTimers.set(
      view,
      setTimeout(() => {
        clickTimers.delete(view);
        const current = ctx.entryOfView(view);
        if (!current) return;
        if (hooks.isSelectMode()) ctx.toggleSelected(current.record.id);
        else ctx.startEdit(current.record, view, sx, sy);
      }, CLICK_DELAY),
    );
  }

  /** Press on the grip: the size follows the pointer, never below 90 × 40, corner fixed. */
  function resize(e, entry) {
    e.preventDefault();
    const { record, view } = entry;
    const sx = e.clientX;
    const sy = e.clientY;
    const { w: w0, h: h0 } = nodeGeometry(record);
    let moved = false;
    view.classList.add('resizing');
    follow(
      view,
      e.pointerId,
      (m) => {
        const zoom = getZoom() || 1;
        record.w = Math.max(MIN_RESIZE_W, w0 + (m.clientX - sx) / zoom);
        record.h = Math.max(MIN_RESIZE_H, h0 + (m.clientY - sy) / zoom);
        moved = true;
        placeView(view, record);
        hooks.onMove(record);
      },
      () => {
        view.classList.remove('resizing');
        // A press on the grip that never moved changed nothing and reports nothing.
        if (moved && onBoard(record)) hooks.onChange(record);
      },
    );
  }
}

// The overview labels: zoomed out below SOGLIA, the board shows one large label per group and
// one per head of a chain, always BASE screen px high, while the nodes and edges underneath are
// dimmed. Redraws are coalesced to one per frame: pan and zoom ask at every step.
// Glossary: SOGLIA — the zoom below which the overview shows.

import { getZoom as boardZoom } from './board.js';
import { coalesce, isOverview, overviewLabels, placeLabel } from './overviewrules.js';

/**
 * @typedef {{nodes: object[], edges: object[], groups: object[], recordOf?: (id: unknown) => object|null}} OverviewData
 *   recordOf: the record of a node on the board by id, when the caller keeps an index
 * @typedef {import('./overviewrules.js').Label} Label
 */

/** @type {HTMLElement|null} */
let layer = null;
/** @type {HTMLElement|null} */
let viewportEl = null;
/** @type {() => OverviewData|null} */
let read = () => null;
/** @type {() => number} */
let zoomOf = boardZoom;
/** @type {ReturnType<typeof coalesce>|null} */
let redraw = null;
/** What the labels on screen were drawn from (texts, boxes, tints), to skip a rebuild. */
let shownKey = '';
/** The font size the labels on screen were placed for. */
let shownFont = NaN;
/** Whether the board may have changed since the labels on screen were worked out. */
let stale = true;

/**
 * Sets up the labels; once at start-up.
 * @param {HTMLElement} labelLayer the top layer of the world (#board-labels)
 * @param {HTMLElement} viewport the board viewport: it carries the overview mode, which dims
 *   the node and edge layers
 * @param {() => OverviewData|null} getData read at each redraw; null when no board is open
 * @param {{ getZoom?: () => number, timers?: Parameters<typeof coalesce>[1] }} [options]
 */
export function initOverview(labelLayer, viewport, getData, { getZoom = boardZoom, timers } = {}) {
  redraw?.cancel();
  layer = labelLayer;
  viewportEl = viewport;
  read = getData;
  zoomOf = getZoom;
  redraw = coalesce(
    draw,
    timers ?? {
      requestFrame: (cb) => requestAnimationFrame(cb),
      cancelFrame: (id) => cancelAnimationFrame(/** @type {number} */ (id)),
      setTimer: (cb, ms) => setTimeout(cb, ms),
      clearTimer: (id) => clearTimeout(/** @type {number} */ (id)),
    },
  );
  leave();
}

/**
 * Asks for a redraw at the next frame (or after 100 ms); calling it often costs nothing.
 * @param {boolean} [onlyView] only the viewport changed since the last call: the labels are
 *   placed again for the zoom without being worked out again from the board (a pan of a large
 *   board then costs nothing). Any change of the board must call it without this.
 */
export function refresh(onlyView = false) {
  if (!onlyView) stale = true;
  redraw?.request();
}

/** Draws now when a redraw is pending, instead of at the next frame. */
export function flushOverview() {
  if (!redraw?.pending()) return;
  redraw.cancel();
  draw();
}

/** Removes every label and leaves overview mode; a redraw still pending is dropped. */
export function clearOverview() {
  redraw?.cancel();
  leave();
}

// ---- internals ----

function leave() {
  if (layer && layer.firstChild) layer.replaceChildren();
  mark(false);
  shownKey = '';
  shownFont = NaN;
  stale = true;
}

function draw() {
  if (!layer) return;
  const zoom = zoomOf();
  // Outside overview mode nothing is read or built: pan and zoom at normal sizes stay free.
  if (!isOverview(zoom)) {
    leave();
    return;
  }
  // Inside it, a pan reads nothing either: the board is read again only after it changed.
  if (stale) {
    const data = read();
    if (!data) {
      leave();
      return;
    }
    stale = false;
    const labels = overviewLabels(data.nodes, data.edges, data.groups, data.recordOf);
    const key = keyOf(labels);
    if (key !== shownKey) {
      layer.replaceChildren(...labels.map(buildLabel));
      shownKey = key;
    }
  }
  mark(true);
  place(zoom);
}

/** @param {Label[]} labels @returns {string} everything a label's look depends on, but the zoom */
function keyOf(labels) {
  let key = '';
  for (const l of labels)
    key += `${l.kind}\u0001${l.tint ?? ''}\u0001${l.text}\u0001${l.box.x},${l.box.y},${l.box.w},${l.box.h}\u0002`;
  return key;
}

/**
 * A label's view, placed once for its box: its font size and its top follow the zoom through
 * the layer's `--overview-font`, so a zoom step writes one value, not four per label.
 * @param {Label} label
 */
function buildLabel(label) {
  const el = document.createElement('div');
  el.className = `overview-label overview-${label.kind}`;
  el.textContent = label.text;
  const { x, y, w, h } = label.box;
  // top = middle − font size (placeLabel), worked out by the style sheet.
  el.style.cssText = `left:${x}px;width:${w}px;--overview-mid:${y + h / 2}px`;
  if (label.tint) el.style.color = `rgb(${label.tint})`;
  return el;
}

/**
 * Puts the viewport in overview mode or takes it out, touching its class only when that changes:
 * a pan asks at every frame, and writing the class again each time is not free.
 * @param {boolean} on
 */
function mark(on) {
  if (viewportEl && viewportEl.classList.contains('overview') !== on) viewportEl.classList.toggle('overview', on);
}

/**
 * Sizes the labels for a zoom: their font is `BASE` screen px, so `BASE / zoom` world units.
 * @param {number} zoom
 */
function place(zoom) {
  const font = placeLabel({ x: 0, y: 0, w: 0, h: 0 }, zoom).fontSize;
  if (font === shownFont) return;
  layer.style.setProperty('--overview-font', `${font}px`);
  shownFont = font;
}

// The work area around the board: the rail and PDF-panel toggles, the splitter between the PDF
// pane and the board, and the delayed saving of the board's viewport and of the split ratio. The
// PDF side itself is wired by reader.js.

import { projects } from '../store.js';
import { MIN_PANE } from '../constants.js';
import { state, $, workVisible } from './state.js';

const RAIL_KEY = 'tramelot.railCollapsed';
const PDF_PANEL_KEY = 'tramelot.pdfPanelCollapsed';
/** Quiet time before the viewport or the split ratio is saved: never one write per pixel. */
export const SAVE_DELAY_MS = 400;
/** Splitter keys: arrow step, with Shift. */
export const RATIO_STEP = 0.02;
export const RATIO_STEP_LARGE = 0.1;

/**
 * The split ratio as it can be shown: within MIN_PANE of either side when the usable width
 * allows both panes that much, else exactly half.
 * @param {number} ratio
 * @param {number} usable width contested by the PDF pane and the board
 * @returns {number}
 */
export function clampRatio(ratio, usable) {
  const min = usable > 2 * MIN_PANE ? MIN_PANE / usable : 0.5;
  return Math.min(1 - min, Math.max(min, ratio));
}

/** @param {HTMLElement} el @returns {number} its width, 0 when hidden */
const shownWidth = (el) => (el ? el.offsetWidth : 0);

/** @returns {number} the row's width less the rail and the splitter */
function usableWidth() {
  return $('work-body').clientWidth - shownWidth($('rail')) - shownWidth($('splitter'));
}

/**
 * Sizes the PDF pane in pixels from a ratio (pixels, because a percentage would be taken of
 * the whole row, rail included). Nothing when the work screen cannot be measured.
 * @param {number} ratio
 * @returns {number} the ratio as applied (clamped), or the one given when nothing was measured
 */
export function applyRatio(ratio) {
  const usable = usableWidth();
  if (!(usable > 0)) return ratio;
  const applied = clampRatio(ratio, usable);
  $('pdf-pane').style.width = `${Math.round(applied * usable)}px`;
  return applied;
}

// ---- delayed saves of the project record

/** @type {Record<string, number>} one pending save per field */
const saveTimers = {};

/**
 * Saves one field of the open project after SAVE_DELAY_MS of quiet; each call restarts the
 * wait. The project open when the timer fires is saved; with none, nothing.
 * @param {'viewport'|'splitRatio'} field
 */
function saveLater(field) {
  clearTimeout(saveTimers[field]);
  saveTimers[field] = window.setTimeout(async () => {
    const project = state.current;
    if (!project) return;
    try {
      const saved = await projects.put({ id: project.id, [field]: project[field] });
      if (state.current?.id === saved.id) state.current = saved;
    } catch (err) {
      // A save started by a timer has nobody to report to; the next change saves again.
      console.error(err);
    }
  }, SAVE_DELAY_MS);
}

/** Writes the split ratio into the open project and saves it after the quiet time. */
export function saveRatio() {
  if (!state.current) return;
  state.current.splitRatio = state.splitRatio;
  saveLater('splitRatio');
}

/**
 * Writes the board's viewport into the open project and saves it after the quiet time. Called
 * at every viewport change (every pixel of a pan): only the last one is written.
 * @param {{panX: number, panY: number, zoom: number}} viewport
 */
export function saveViewport(viewport) {
  if (!state.current) return;
  state.current.viewport = { panX: viewport.panX, panY: viewport.panY, zoom: viewport.zoom };
  saveLater('viewport');
}

// ---- panels

/**
 * Collapses the rail to its toggle, or expands it; the choice is kept for every project.
 * @param {boolean} on
 */
export function setRailCollapsed(on) {
  $('rail').classList.toggle('collapsed', on);
  const toggle = $('rail-toggle');
  toggle.textContent = on ? '›' : '‹';
  toggle.title = on ? 'Mostra documenti' : 'Nascondi documenti';
  toggle.setAttribute('aria-expanded', String(!on));
  localStorage.setItem(RAIL_KEY, on ? '1' : '0');
}

/**
 * Hides the rail, the PDF pane and the splitter (the board takes the whole width), or shows
 * them; the choice is kept for every project.
 * @param {boolean} on
 */
export function setPdfPanelCollapsed(on) {
  $('work-body').classList.toggle('pdf-collapsed', on);
  const toggle = $('pdf-toggle');
  toggle.textContent = on ? '›' : '‹';
  toggle.title = on ? 'Mostra PDF' : 'Nascondi PDF';
  toggle.setAttribute('aria-expanded', String(!on));
  localStorage.setItem(PDF_PANEL_KEY, on ? '1' : '0');
}

/** Brings the PDF panel back when it is collapsed, at the split ratio of the project. */
export function showPdfPanel() {
  if (!$('work-body').classList.contains('pdf-collapsed')) return;
  setPdfPanelCollapsed(false);
  applyRatio(state.splitRatio);
}

// ---- splitter

/** A ratio from the user: applied, and the applied value becomes the state. */
function applyUserRatio(ratio) {
  state.splitRatio = applyRatio(ratio);
}

/**
 * Dragging and the arrow keys on the splitter. The drag lives on the remembered pointer, not
 * on the capture: a capture can fail silently, and the drag would die without a sign.
 * @param {AbortSignal} [signal]
 */
export function initSplitter(signal) {
  const splitter = $('splitter');
  const on = (target, type, fn) => target.addEventListener(type, fn, { signal });
  let dragId = null;

  const end = (e) => {
    if (dragId === null || (e && e.pointerId !== dragId)) return;
    dragId = null;
    splitter.classList.remove('dragging');
    document.documentElement.classList.remove('resizing');
    saveRatio();
  };
  on(splitter, 'pointerdown', (e) => {
    if (e.button !== 0 || dragId !== null) return;
    e.preventDefault();
    dragId = e.pointerId;
    try {
      splitter.setPointerCapture(e.pointerId);
    } catch {
      // the drag goes on through the window's events
    }
    splitter.classList.add('dragging');
    document.documentElement.classList.add('resizing');
  });
  on(window, 'pointermove', (e) => {
    if (e.pointerId !== dragId) return;
    const usable = usableWidth();
    if (usable > 0) applyUserRatio((e.clientX - $('pdf-pane').getBoundingClientRect().left) / usable);
  });
  on(window, 'pointerup', end);
  on(window, 'pointercancel', end);
  on(splitter, 'lostpointercapture', end);

  on(splitter, 'keydown', (e) => {
    const step = e.shiftKey ? RATIO_STEP_LARGE : RATIO_STEP;
    let next;
    if (e.key === 'ArrowLeft') next = state.splitRatio - step;
    else if (e.key === 'ArrowRight') next = state.splitRatio + step;
    else if (e.key === 'Home') next = 0.5;
    else return;
    e.preventDefault();
    applyUserRatio(next);
    saveRatio();
  });
}

/**
 * The panel toggles with their stored states, the splitter, and the ratio kept through every
 * size change of the row or of the rail (a collapsing rail widens the panes, the window does not
 * change).
 * @param {AbortSignal} [signal]
 */
export function initWorkArea(signal) {
  setRailCollapsed(localStorage.getItem(RAIL_KEY) === '1');
  setPdfPanelCollapsed(localStorage.getItem(PDF_PANEL_KEY) === '1');
  $('rail-toggle').addEventListener('click', () => setRailCollapsed(!$('rail').classList.contains('collapsed')), {
    signal,
  });
  $('pdf-toggle').addEventListener(
    'click',
    () => setPdfPanelCollapsed(!$('work-body').classList.contains('pdf-collapsed')),
    {
      signal,
    },
  );
  initSplitter(signal);
  const keep = new ResizeObserver(() => workVisible() && applyRatio(state.splitRatio));
  keep.observe($('work-body'));
  keep.observe($('rail'));
  signal?.addEventListener('abort', () => keep.disconnect(), { once: true });
}

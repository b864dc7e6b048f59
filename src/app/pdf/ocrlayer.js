// The text layer of a recognised page: its words given to the engine's own text layer as text
// content, so selection, dragging, highlights, find and marks treat it like any PDF text.

import { wordsContent } from './scanned.js';

/** The engine measures a font's ascent at this size; so do we, to agree with it. */
const MEASURE_SIZE = 30;
/** The engine's own fallback when a font gives no metrics. */
const FALLBACK_ASCENT = 0.8;

let ascent = 0;

/**
 * The share of a sans-serif run's height above its baseline, measured as the engine's text layer
 * measures it, so a run's box lands exactly on its line.
 * @returns {number}
 */
export function runAscent() {
  if (ascent) return ascent;
  const ctx = document.createElement('canvas').getContext('2d');
  let measured = FALLBACK_ASCENT;
  if (ctx) {
    ctx.font = `${MEASURE_SIZE}px sans-serif`;
    const m = ctx.measureText('');
    const up = m.fontBoundingBoxAscent;
    const down = Math.abs(m.fontBoundingBoxDescent);
    if (up > 0) measured = up / (up + down);
  }
  ascent = measured;
  return ascent;
}

/**
 * A recognised page as the engine's text content for its text layer.
 * @param {import('./scanned.js').PageWords} page
 * @param {any} proxy the engine's page
 * @returns {object}
 */
export function recognisedContent(page, proxy) {
  return wordsContent(page, proxy.getViewport({ scale: 1 }).transform, runAscent());
}

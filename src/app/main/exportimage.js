// "Esporta immagine…": the board (or the selected nodes) as a PNG or SVG file, the print's drawing
// in the screen theme's colours. The host's save dialog offers both types and says which one was
// chosen; the SVG carries its faces, the PNG is the SVG drawn onto a canvas.

import * as nodeView from '../canvas/node.js';
import { exportFilename } from '../export.js';
import { MAX_PNG_SIDE, pngSize, svgDocument } from '../imagesvg.js';
import { withDrawnHeights } from '../print.js';
import { buildPrintSvg } from '../printsvg.js';
import { askChoice } from '../ui/modal.js';
import { toast } from '../ui/toast.js';
import { boardForPrint } from './print.js';
import { state } from './state.js';

const DIALOG_TITLE = 'Esporta immagine';
const FACES = [300, 400, 500, 600].map((weight) => ({
  weight,
  url: `vendor/fonts/dm-sans-latin-${weight}-normal.woff2`,
}));
const TOKEN = /^var\(\s*(--[A-Za-z0-9_-]+)\s*\)$/;

/**
 * The screen's colours: a theme token as the theme now draws it, any other colour as it is.
 * @returns {import('../printsvg.js').Palette}
 */
export function screenPalette() {
  const computed = getComputedStyle(document.documentElement);
  const resolve = (value, fallback) => {
    if (typeof value !== 'string' || value.trim() === '') return fallback;
    const token = TOKEN.exec(value.trim());
    if (!token) return value.trim();
    return computed.getPropertyValue(token[1]).trim() || fallback;
  };
  return {
    color: resolve,
    background: (value) => resolve(value, resolve('var(--bg3)', '#ffffff')),
    page: resolve('var(--bg)', '#ffffff'),
  };
}

/** The rules of the print's node boxes, from the page's own style sheets. */
function nodeRules() {
  let css = '';
  for (const sheet of document.styleSheets) {
    let rules;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    for (const rule of rules) {
      if (
        rule instanceof CSSStyleRule &&
        rule.selectorText.startsWith('.print-') &&
        !rule.selectorText.startsWith('.print-measure')
      ) {
        css += `${rule.cssText}\n`;
      }
    }
  }
  return css;
}

/** @param {Uint8Array} bytes @returns {string} */
function base64(bytes) {
  if (typeof (/** @type {any} */ (bytes).toBase64) === 'function') return /** @type {any} */ (bytes).toBase64();
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

/** The DM Sans faces as data, fetched once. */
let faces = null;
const loadFaces = () =>
  (faces ??= Promise.all(
    FACES.map(async ({ weight, url }) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`Esportazione non riuscita: carattere mancante (${url})`);
      return { family: 'DM Sans', weight, base64: base64(new Uint8Array(await response.arrayBuffer())) };
    }),
  ).catch((err) => {
    faces = null;
    throw err;
  }));

/**
 * The image of the board or of its selection in the screen's colours, or null when empty.
 * @param {boolean} [selection] only the selected nodes (all when none is selected)
 * @returns {Promise<{text: string, width: number, height: number, page: string}|null>}
 */
export async function boardSvg(selection = false) {
  const palette = screenPalette();
  const board = boardForPrint();
  if (!selection) board.selectedIds = [];
  const image = buildPrintSvg(withDrawnHeights(board), palette);
  if (!image) return null;
  const text = svgDocument(image, { css: nodeRules(), fonts: await loadFaces() });
  return { text, width: image.width, height: image.height, page: palette.page };
}

/**
 * The SVG drawn onto a canvas at `scale` pixels per unit, over the page colour, as PNG bytes.
 * @param {{text: string, width: number, height: number, page: string}} svg
 * @param {number} scale
 * @returns {Promise<{bytes: Uint8Array, width: number, height: number, lowered: boolean}>}
 */
export async function rasterise(svg, scale) {
  const size = pngSize(svg.width, svg.height, scale);
  // A data address, not a blob one: this web view taints a canvas that draws an SVG holding
  // HTML from a blob address, and then refuses to give its pixels.
  const picture = new Image();
  picture.src = `data:image/svg+xml;base64,${base64(new TextEncoder().encode(svg.text))}`;
  await picture.decode();
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
  ctx.fillStyle = svg.page;
  ctx.fillRect(0, 0, size.width, size.height);
  ctx.drawImage(picture, 0, 0, size.width, size.height);
  const blob = await new Promise((resolve, reject) =>
    canvas.toBlob(
      (b) => (b ? resolve(b) : reject(new Error('Esportazione non riuscita: immagine troppo grande'))),
      'image/png',
    ),
  );
  return {
    bytes: new Uint8Array(await blob.arrayBuffer()),
    width: size.width,
    height: size.height,
    lowered: size.lowered,
  };
}

/** Asks the PNG's scale: 2× by default, 1× or 4× on request. @returns {Promise<number|null>} */
async function askScale() {
  const first = await askChoice('Esporta immagine', 'Risoluzione del PNG:', '2×', 'Altro…');
  if (first === 'first') return 2;
  if (first === null) return null;
  const other = await askChoice('Esporta immagine', 'Risoluzione del PNG:', '4×', '1×');
  return other === null ? null : other === 'first' ? 4 : 1;
}

/**
 * Saves the board (or the selected nodes) as an image through the host's save dialog. A
 * cancelled dialog writes and says nothing.
 * @param {boolean} [selection] only the selected nodes
 * @returns {Promise<void>}
 */
export async function exportImage(selection = false) {
  const project = state.current;
  const host = globalThis.tramelotHost;
  if (!project || typeof host?.dialog?.save !== 'function') return;
  nodeView.commitEdit();
  const svg = await boardSvg(selection);
  if (!svg) {
    toast('Niente da esportare: la lavagna è vuota');
    return;
  }
  const name = exportFilename(project.name).replace(/\.json$/, '.png');
  const chosen = await host.dialog.save({ suggestedName: name, title: DIALOG_TITLE, kind: 'image' });
  if (chosen === null) return;
  let data;
  let done = 'Immagine esportata';
  if (chosen.type === 'svg') {
    data = svg.text;
  } else {
    const scale = await askScale();
    if (scale === null) return;
    const png = await rasterise(svg, scale);
    data = { base64: base64(png.bytes) };
    if (png.lowered)
      done = `Immagine esportata a ${png.width} × ${png.height} px: il lato più lungo non supera ${MAX_PNG_SIDE} px`;
  }
  try {
    await host.file.write(chosen.handle, data);
  } catch (err) {
    throw new Error(`Esportazione non riuscita: ${err instanceof Error ? err.message : String(err)}`);
  }
  toast(done);
}

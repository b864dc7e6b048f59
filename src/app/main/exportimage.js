// "Esporta immagine…": the board (or the selected nodes) as a PNG or SVG file, the print's drawing
// in the screen theme's colours. The host's save dialog offers both types and says which one was
// chosen; the SVG carries its faces, the PNG is the same drawing rasterised band by band.

import * as nodeView from '../canvas/node.js';
import { exportFilename } from '../export.js';
import { imagePart, loweredNotice, pngSize, svgDocument } from '../imagesvg.js';
import { pngFile } from '../pngencode.js';
import { withDrawnHeights } from '../print.js';
import { buildPrintSvg } from '../printsvg.js';
import { askAmong } from '../ui/modal.js';
import { lastingToast, toast } from '../ui/toast.js';
import { boardForPrint } from './print.js';
import { plainSvgImage } from './exportsvg.js';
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
 * @typedef {{image: NonNullable<ReturnType<typeof buildPrintSvg>>, style: Parameters<typeof svgDocument>[1],
 *   width: number, height: number, page: string}} Drawing the image of the board with what its
 *   file needs: the style sheet (faces and node rules) and the page colour
 */

/**
 * The image of the board or of its selection in the screen's colours, or null when empty.
 * @param {boolean} [selection] only the selected nodes (all when none is selected)
 * @returns {Promise<Drawing|null>}
 */
export async function boardImage(selection = false) {
  const palette = screenPalette();
  const board = boardForPrint();
  if (!selection) board.selectedIds = [];
  const image = buildPrintSvg(await withDrawnHeights(board), palette);
  if (!image) return null;
  const style = { css: nodeRules(), fonts: await loadFaces() };
  return { image, style, width: image.width, height: image.height, page: palette.page };
}

/**
 * The SVG file of the board or of its selection, or null when empty.
 * @param {boolean} [selection]
 * @returns {Promise<(Drawing & {text: string})|null>}
 */
export async function boardSvg(selection = false) {
  const drawing = await boardImage(selection);
  return (
    drawing && { ...drawing, text: svgDocument(await plainSvgImage(drawing.image), { ...drawing.style, css: '' }) }
  );
}

/** Pixels drawn at a time: one band holds the page for a moment, never for the whole picture. */
const BAND_PIXELS = 1 << 21;
/**
 * Pixels of the part of the image decoded at a time, drawn as several bands. Each decoded part
 * costs its style sheet and faces again, and a larger canvas costs more than its size to hand
 * over: decoding parts of eight bands and drawing bands of some 128 rows (at the widest picture)
 * took a half to a third of the page's time of decoding and drawing each band of 256 rows.
 */
const PART_PIXELS = 1 << 24;
/** Bands handed to the encoder and not yet taken in, at most: the rest wait, not the memory. */
const BANDS_AHEAD = 2;

/** @param {string} text an SVG file @returns {Promise<HTMLImageElement>} decoded */
async function svgPicture(text) {
  // A data address, not a blob one: this web view taints a canvas that draws an SVG holding
  // HTML from a blob address, and then refuses to give its pixels.
  const picture = new Image();
  picture.src = `data:image/svg+xml;base64,${base64(new TextEncoder().encode(text))}`;
  await picture.decode();
  return picture;
}

/**
 * The PNG encoder's threads for one picture, each taking every other band. Bands go to them as
 * bitmaps when they can read them back themselves (reading pixels back is the dearest step of
 * all), else as pixels; each comes back encoded on its own, and the file is joined here.
 * @param {number} width
 * @param {number} height
 */
async function pngThreads(width, height) {
  // Two where there are two cores or more.
  const threads = Math.max(1, Math.min(2, navigator.hardwareConcurrency || 1));
  const workers = Array.from(
    { length: threads },
    () => new Worker(new URL('../pngworker.js', import.meta.url), { type: 'module' }),
  );
  const ahead = workers.map(() => 0);
  /** @type {import('../pngencode.js').Band[]} */
  const bands = [];
  let handed = 0;
  let received = 0;
  const times = { readback: 0, encode: 0 };
  let failure = null;
  let wake = () => {};
  const fail = (message) => {
    failure ??= new Error(`Esportazione non riuscita: ${message}`);
    wake();
  };
  const ready = workers.map(
    (worker, k) =>
      new Promise((resolve) => {
        worker.onmessage = ({ data }) => {
          if (data.type === 'ready') resolve(data.bitmaps === true);
          else if (data.type === 'ack') ahead[k]--;
          else if (data.type === 'band') {
            const { index, chunk, size, a, b, length } = data;
            bands[index] = { chunk: new Uint8Array(chunk, 0, size), a, b, length };
            received++;
            times.readback += data.times.readback;
            times.encode += data.times.encode;
          } else if (data.type === 'error') {
            fail(data.message);
            resolve(false);
          }
          wake();
        };
        worker.onerror = (event) => {
          fail(event.message || 'codifica PNG interrotta');
          resolve(false);
        };
        worker.postMessage({ type: 'start', width });
      }),
  );
  const until = async (done) => {
    while (!done() && !failure) await new Promise((resolve) => (wake = resolve));
    if (failure) throw failure;
  };
  const close = () => workers.forEach((worker) => worker.terminate());
  const bitmaps = (await Promise.all(ready)).every(Boolean) && typeof OffscreenCanvas === 'function';
  if (failure) {
    close();
    throw failure;
  }
  return {
    bitmaps,
    /**
     * Hands over the next rows: a band's bitmap or its RGBA pixels (either goes with them).
     * @param {{bitmap: ImageBitmap}|{pixels: Uint8ClampedArray}} band
     * @param {number} rows
     */
    async rows(band, rows) {
      const k = handed % workers.length;
      await until(() => ahead[k] < BANDS_AHEAD);
      ahead[k]++;
      const message = { type: 'rows', index: handed++, rows };
      if ('bitmap' in band) workers[k].postMessage({ ...message, bitmap: band.bitmap }, [band.bitmap]);
      else workers[k].postMessage({ ...message, pixels: band.pixels.buffer }, [band.pixels.buffer]);
    },
    /** @returns {Promise<{bytes: Uint8Array, times: Record<string, number>}>} the file, once every band is in */
    async finish() {
      await until(() => received === handed);
      return { bytes: pngFile(width, height, bands), times };
    },
    close,
  };
}

/** @returns {Promise<void>} after the page has had its turn: input, a frame */
const pageTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The drawing as a PNG file at `scale` pixels per unit, over the page colour. It is drawn a band
 * of rows at a time, from a part of the image (the elements that reach into a few bands), and
 * read back and encoded on a thread of its own as the bands come: the page answers between two
 * bands.
 * @param {Drawing} drawing
 * @param {number} scale
 * @param {(done: number) => void} [progress] told the part done, 0 to 1, after each band
 * @returns {Promise<{bytes: Uint8Array, width: number, height: number, lowered: boolean,
 *   times: Record<string, number>}>} the file, its size, and the ms spent on each step
 */
export async function rasterise(drawing, scale, progress = () => {}) {
  const { width, height, lowered } = pngSize(drawing.width, drawing.height, scale);
  const { box } = drawing.image;
  // Pixels per unit down the picture, as the whole picture stretched to its rounded size.
  const perUnit = height / box.h;
  const band = Math.max(1, Math.min(height, Math.floor(BAND_PIXELS / width)));
  const partRows = band * Math.max(1, Math.floor(PART_PIXELS / (band * width)));
  const encoder = await pngThreads(width, height);
  // Where the page's time goes, in ms, for the benchmark.
  const times = { part: 0, decode: 0, draw: 0, handover: 0, wait: 0 };
  let clock = performance.now();
  const lap = (name) => {
    const now = performance.now();
    times[name] += now - clock;
    clock = now;
  };
  try {
    let canvas;
    if (encoder.bitmaps) {
      canvas = new OffscreenCanvas(width, band);
    } else {
      canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = band;
    }
    const ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { willReadFrequently: true }));
    let picture = null;
    let partTop = 0;
    for (let top = 0; top < height; top += band) {
      const rows = Math.min(band, height - top);
      if (top % partRows === 0) {
        partTop = top;
        const pixelRows = Math.min(partRows, height - top);
        const part = imagePart(drawing.image, { x: box.x, y: box.y + top / perUnit, w: box.w, h: pixelRows / perUnit });
        // The part's picture at the PNG's own pixels, its view box filling them exactly: a
        // picture sized in units would have its height rounded, and the drawing inside it
        // shrunk and moved to keep its proportions.
        const svg = { ...part.svg, attrs: { ...part.svg.attrs, preserveAspectRatio: 'none' } };
        const text = svgDocument({ svg, box: { ...part.box, w: width, h: pixelRows } }, drawing.style);
        lap('part');
        picture = await svgPicture(text);
        lap('decode');
      }
      // Opaque whatever the page colour: the file has no alpha.
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, width, rows);
      ctx.fillStyle = drawing.page;
      ctx.fillRect(0, 0, width, rows);
      ctx.drawImage(picture, 0, top - partTop, width, rows, 0, 0, width, rows);
      lap('draw');
      const pixels = encoder.bitmaps
        ? { bitmap: /** @type {OffscreenCanvas} */ (canvas).transferToImageBitmap() }
        : { pixels: ctx.getImageData(0, 0, width, rows).data };
      lap('handover');
      await encoder.rows(pixels, rows);
      progress((top + rows) / height);
      await pageTurn();
      lap('wait');
    }
    const file = await encoder.finish();
    lap('wait');
    return { ...file, width, height, lowered, times: { ...times, ...file.times } };
  } finally {
    encoder.close();
  }
}

/** Asks the PNG's scale: 2× by default, 1× or 4× on request. @returns {Promise<number|null>} */
async function askScale() {
  const answer = await askAmong('Esporta immagine', 'Risoluzione del PNG:', '2×', ['1×', '4×']);
  return answer === null ? null : Number.parseInt(answer, 10);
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
  const drawing = await boardImage(selection);
  if (!drawing) {
    toast('Niente da esportare: la lavagna è vuota');
    return;
  }
  const name = exportFilename(project.name).replace(/\.json$/, '.png');
  const chosen = await host.dialog.save({ suggestedName: name, title: DIALOG_TITLE, kind: 'image' });
  if (chosen === null) return;
  if (chosen.type === 'svg') {
    await write(chosen.handle, svgDocument(await plainSvgImage(drawing.image), { ...drawing.style, css: '' }));
    toast('Immagine esportata');
    return;
  }
  const scale = await askScale();
  if (scale === null) return;
  // Drawing and encoding take most of the time, writing the file the rest.
  const shown = lastingToast(progressText(0));
  let png;
  try {
    let said = 0;
    png = await rasterise(drawing, scale, (part) => {
      const percent = Math.floor(part * 90);
      if (percent - said >= 5) shown.say(progressText((said = percent)));
    });
    shown.say(progressText(90));
    await write(chosen.handle, png.bytes);
  } finally {
    shown.close();
  }
  toast(png.lowered ? loweredNotice(scale, png, drawing.width) : 'Immagine esportata');
}

/** @param {number} percent @returns {string} the progress notice's text */
const progressText = (percent) => `Esportazione immagine… ${percent} %`;

/**
 * Writes the chosen file through the host.
 * @param {string} handle
 * @param {string|Uint8Array} data the SVG's text or the PNG's bytes
 */
async function write(handle, data) {
  try {
    await globalThis.tramelotHost.file.write(handle, data);
  } catch (err) {
    throw new Error(`Esportazione non riuscita: ${err instanceof Error ? err.message : String(err)}`);
  }
}

// A page drawn for recognition: at 300 dpi (at most 4,000 px on its longer side) on a canvas that
// is never shown, handed as a bitmap to a worker that reads it back and makes it grey: reading
// tens of megabytes back on the window's thread would hold every frame up. One image exists at a
// time per call.

import { ocrSize } from './scanned.js';
import { pdfjs } from './pdfjs.js';
import { multiplyTransforms } from './space.js';

const WORKER_URL = new URL('./grey.worker.js', import.meta.url);

/** @type {Worker|null} */
let worker = null;
let asked = 0;
/** @type {Map<number, {resolve: (b: ArrayBuffer) => void, reject: (e: unknown) => void}>} */
const waiting = new Map();

function greyWorker() {
  if (worker) return worker;
  worker = new Worker(WORKER_URL, { type: 'module' });
  worker.onmessage = ({ data }) => {
    const asked = waiting.get(data.id);
    waiting.delete(data.id);
    if (data.error) asked?.reject(new Error(data.error));
    else asked?.resolve(data.grey);
  };
  worker.onerror = (event) => {
    for (const w of waiting.values()) w.reject(new Error(event.message || 'Conversione in grigi non riuscita'));
    waiting.clear();
    worker?.terminate();
    worker = null;
  };
  return worker;
}

/**
 * A page image made grey in the worker: a drawn bitmap, RGBA pixels read back, or a picture with
 * the transform that places it on the page image. Bitmaps and buffers given are handed over.
 * @param {{bitmap?: ImageBitmap, rgba?: ArrayBuffer, data?: Uint8Array, kind?: number,
 *   imageWidth?: number, imageHeight?: number, transform?: number[], width: number, height: number}} image
 * @returns {Promise<Uint8Array>}
 */
function toGrey(image) {
  const id = ++asked;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve: (b) => resolve(new Uint8Array(b)), reject });
    const handed = image.bitmap ?? image.rgba;
    greyWorker().postMessage({ id, ...image }, handed ? [handed] : []);
  });
}

/** @returns {{canvas: HTMLCanvasElement|OffscreenCanvas, offscreen: boolean}} a surface never shown */
function surface(width, height) {
  if (typeof OffscreenCanvas === 'function') {
    return { canvas: new OffscreenCanvas(width, height), offscreen: true };
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return { canvas, offscreen: false };
}

/**
 * @typedef {object} PageImage
 * @property {Uint8Array} pixels grey, one byte a pixel, rows `width` bytes apart
 * @property {number} width @property {number} height in pixels
 * @property {number} dpi the resolution it was drawn at
 * @property {number} w @property {number} h the page's size in PDF space
 */

/**
 * The one picture a plain scanned page is made of, and where it goes on the page image: a page
 * whose content is a single image painted under plain transforms. Anything else (text, paths,
 * masks, several images, graphics states) gives null, and the page is drawn as a whole.
 * @param {any} proxy the engine's page @param {any} OPS the engine's operator codes
 * @param {number[]} viewport the transform into the page image
 * @returns {Promise<{image: any, transform: number[]}|null>}
 */
async function lonePicture(proxy, OPS, viewport) {
  const { fnArray, argsArray } = await proxy.getOperatorList();
  const stack = [];
  let ctm = [1, 0, 0, 1, 0, 0];
  let found = null;
  for (let i = 0; i < fnArray.length; i++) {
    const fn = fnArray[i];
    if (fn === OPS.dependency || fn === OPS.beginMarkedContent || fn === OPS.endMarkedContent) continue;
    if (fn === OPS.beginMarkedContentProps) continue;
    if (fn === OPS.save) stack.push(ctm);
    else if (fn === OPS.restore) ctm = stack.pop() ?? ctm;
    else if (fn === OPS.transform) ctm = multiplyTransforms(ctm, argsArray[i]);
    else if (fn === OPS.paintImageXObject && !found) found = { id: argsArray[i][0], ctm };
    else return null;
  }
  if (!found || typeof found.id !== 'string') return null;
  const objs = found.id.startsWith('g_') ? proxy.commonObjs : proxy.objs;
  const image = await new Promise((resolve) => objs.get(found.id, resolve));
  if (!image || !(image.bitmap || (image.data && (image.kind === 2 || image.kind === 3)))) return null;
  // The engine paints an image in the unit square, its first row at the top.
  const unit = [1 / image.width, 0, 0, -1 / image.height, 0, 1];
  return { image, transform: multiplyTransforms(multiplyTransforms(viewport, found.ctm), unit) };
}

/**
 * Draws a page of an engine document for recognition. A plain scan (one picture) is drawn by
 * the worker from the picture itself, so the window's thread does no drawing at all; any other
 * page is drawn by the engine here.
 * @param {any} doc the engine document
 * @param {number} num
 * @param {(task: {cancel: () => void}) => void} [onTask] given the drawing, to cancel it
 * @returns {Promise<PageImage>}
 */
export async function drawPageImage(doc, num, onTask) {
  const { OPS } = await pdfjs();
  const proxy = await doc.getPage(num);
  const { width: w, height: h } = proxy.getViewport({ scale: 1 });
  const size = ocrSize(w, h);
  if (OPS) {
    try {
      const picture = await lonePicture(proxy, OPS, proxy.getViewport({ scale: size.scale }).transform);
      if (picture) {
        const { image, transform } = picture;
        const source = image.bitmap
          ? { bitmap: image.bitmap }
          : { data: image.data, kind: image.kind, imageWidth: image.width, imageHeight: image.height };
        const pixels = await toGrey({ ...source, transform, width: size.width, height: size.height });
        return { pixels, width: size.width, height: size.height, dpi: size.dpi, w, h };
      }
    } catch (err) {
      console.error(`Pagina ${num}: immagine non presa direttamente`, err);
    } finally {
      proxy.cleanup();
    }
  }
  const { canvas, offscreen } = surface(size.width, size.height);
  const { width, height } = size;
  try {
    const canvasContext = /** @type {CanvasRenderingContext2D} */ (
      canvas.getContext('2d', { alpha: false, willReadFrequently: !offscreen })
    );
    if (!canvasContext) throw new Error('Immagine della pagina non disponibile');
    const task = proxy.render({ canvasContext, viewport: proxy.getViewport({ scale: size.scale }) });
    onTask?.(task);
    await task.promise;
    // Handed over as it is (no copy) where the surface allows it; read back here otherwise. Either
    // way the surface is let go before the grey copy is made.
    const image = offscreen
      ? { bitmap: /** @type {OffscreenCanvas} */ (canvas).transferToImageBitmap(), width, height }
      : { rgba: canvasContext.getImageData(0, 0, width, height).data.buffer, width, height };
    canvas.width = 0;
    canvas.height = 0;
    const pixels = await toGrey(image);
    return { pixels, width, height, dpi: size.dpi, w, h };
  } finally {
    canvas.width = 0;
    canvas.height = 0;
    proxy.cleanup();
  }
}

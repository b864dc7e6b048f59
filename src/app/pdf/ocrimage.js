// A page drawn for recognition: at 300 dpi (at most 4,000 px on its longer side) on a canvas that
// is never shown, read back and made grey in a worker. One image exists at a time per call; its
// canvas is released as soon as its pixels are read.

import { ocrSize } from './scanned.js';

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
    waiting.get(data.id)?.resolve(data.grey);
    waiting.delete(data.id);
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
 * RGBA pixels made grey in the worker; the buffer given is handed over (it is emptied here).
 * @param {ArrayBuffer} rgba @param {number} count pixels
 * @returns {Promise<Uint8Array>}
 */
function toGrey(rgba, count) {
  const id = ++asked;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve: (b) => resolve(new Uint8Array(b)), reject });
    greyWorker().postMessage({ id, rgba, count }, [rgba]);
  });
}

/**
 * @typedef {object} PageImage
 * @property {Uint8Array} pixels grey, one byte a pixel, rows `width` bytes apart
 * @property {number} width @property {number} height in pixels
 * @property {number} dpi the resolution it was drawn at
 * @property {number} w @property {number} h the page's size in PDF space
 */

/**
 * Draws a page of an engine document for recognition.
 * @param {any} doc the engine document
 * @param {number} num
 * @param {(task: {cancel: () => void}) => void} [onTask] given the drawing, to cancel it
 * @returns {Promise<PageImage>}
 */
export async function drawPageImage(doc, num, onTask) {
  const proxy = await doc.getPage(num);
  const { width: w, height: h } = proxy.getViewport({ scale: 1 });
  const size = ocrSize(w, h);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  try {
    const canvasContext = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    if (!canvasContext) throw new Error('Immagine della pagina non disponibile');
    const task = proxy.render({ canvasContext, viewport: proxy.getViewport({ scale: size.scale }) });
    onTask?.(task);
    await task.promise;
    const rgba = canvasContext.getImageData(0, 0, size.width, size.height).data.buffer;
    // The canvas goes before the grey copy is made: at most one page's pixels twice at once.
    canvas.width = 0;
    canvas.height = 0;
    const pixels = await toGrey(rgba, size.width * size.height);
    return { pixels, width: size.width, height: size.height, dpi: size.dpi, w, h };
  } finally {
    canvas.width = 0;
    canvas.height = 0;
    proxy.cleanup();
  }
}

// The PDF engine: the only place that knows where PDF.js and its resources live. The engine is
// loaded once; every document runs in one module worker, so parsing a damaged PDF never holds
// up the window.
//
// Locations are made absolute from this module's own URL: the library resolves relative paths
// against itself, the worker against the document, and only absolute ones agree.

const ENGINE_DIR = new URL('../../vendor/pdfjs/', import.meta.url).href;

/**
 * Where the engine's files lie, for a thread that runs an engine of its own (the find's text
 * reader): its display side, its parser, and what the parser fetches.
 */
export const ENGINE_FILES = Object.freeze({
  lib: `${ENGINE_DIR}pdf.mjs`,
  worker: `${ENGINE_DIR}pdf.worker.mjs`,
  cMapUrl: `${ENGINE_DIR}cmaps/`,
  standardFontDataUrl: `${ENGINE_DIR}standard_fonts/`,
});

/** @type {Promise<{lib: any, worker: any}>|null} */
let loading = null;
/** Engine documents opened and not yet destroyed: one that is never destroyed leaks. */
const live = new Set();

async function load() {
  const lib = await import(ENGINE_FILES.lib);
  // Our own worker handed in as a port: left to itself the engine would wrap the worker in a
  // blob URL (it sees the custom scheme's origin as opaque) and fall back to parsing on the
  // window's thread when that is refused.
  const port = new Worker(ENGINE_FILES.worker, { type: 'module' });
  const worker = new lib.PDFWorker({ port });
  return { lib, worker };
}

function engine() {
  if (!loading) {
    loading = load();
    // A failed load may be retried by a later call instead of failing for the rest of the run.
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

/**
 * The engine library, loaded at the first call; later calls get the same load.
 * @returns {Promise<any>} the PDF.js module
 */
export async function pdfjs() {
  return (await engine()).lib;
}

/** @param {Blob|ArrayBuffer|Uint8Array} bytes @returns {Promise<Uint8Array>} a copy of its own */
export async function ownBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes.slice();
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes.slice(0));
  if (bytes && typeof bytes.arrayBuffer === 'function') return new Uint8Array(await bytes.arrayBuffer());
  throw new TypeError('Nessun PDF da aprire');
}

/** @returns {DOMException} the error of an open given up because a newer one replaced it */
export function abortError() {
  return new DOMException('Apertura annullata', 'AbortError');
}

/**
 * Opens a document from its bytes. The caller destroys it when done (`doc.destroy()`): an open
 * document holds memory in the worker. Aborting the signal before the document is open destroys
 * it and rejects with an AbortError, so a superseded open leaves nothing behind.
 * @param {Blob|ArrayBuffer|Uint8Array} bytes
 * @param {{signal?: AbortSignal}} [options]
 * @returns {Promise<any>} the engine's document (PDFDocumentProxy)
 * @throws when the bytes are not a readable PDF
 */
export async function loadDocument(bytes, { signal } = {}) {
  const { lib, worker } = await engine();
  const data = await ownBytes(bytes);
  if (signal?.aborted) throw abortError();
  const task = lib.getDocument({
    data,
    worker,
    cMapUrl: ENGINE_FILES.cMapUrl,
    cMapPacked: true,
    standardFontDataUrl: ENGINE_FILES.standardFontDataUrl,
    // Nothing compiled from the document's content, nothing from outside the program.
    isEvalSupported: false,
    enableXfa: false,
  });
  const abort = () => task.destroy();
  signal?.addEventListener('abort', abort, { once: true });
  try {
    const doc = await task.promise;
    if (signal?.aborted) throw abortError();
    live.add(doc);
    const destroy = doc.destroy.bind(doc);
    doc.destroy = () => {
      live.delete(doc);
      return destroy();
    };
    return doc;
  } catch (err) {
    await task.destroy().catch(() => {});
    throw signal?.aborted ? abortError() : err;
  } finally {
    signal?.removeEventListener('abort', abort);
  }
}

/**
 * The number of pages of a PDF; the document is destroyed before the count is returned.
 * @param {Blob|ArrayBuffer|Uint8Array} bytes
 * @returns {Promise<number>}
 * @throws when the bytes are not a readable PDF
 */
export async function readPageCount(bytes) {
  const doc = await loadDocument(bytes);
  try {
    return doc.numPages;
  } finally {
    await doc.destroy();
  }
}

/** @returns {number} engine documents open now (each holds memory in the worker) */
export function liveDocuments() {
  return live.size;
}

/** @param {unknown} err @returns {boolean} whether it is a cancellation, not a failure */
export function isCancellation(err) {
  const name = /** @type {any} */ (err)?.name;
  return name === 'AbortError' || name === 'AbortException' || name === 'RenderingCancelledException';
}

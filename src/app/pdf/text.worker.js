// Reads PDFs' text off the window's thread, with an engine of its own: the engine's parser runs
// here, in this thread, beside its display side, so the viewer's engine thread stays free to
// draw and the window receives each page's text already built (its text, run starts and boxes,
// moved rather than copied). Pages are sent in batches: the window handles a message at most
// every BATCH_MS instead of one per page (the first page goes alone, at once).
//
// Messages in: {type: 'warm', engine} (engine: where the engine's files lie) ·
// {type: 'open', id, data, engine} · {type: 'read', id, run, pages} (a new reading of a document
// ends the one before) · {type: 'stop', id, run} · {type: 'close', id}.
// Messages out: {type: 'opened', id, numPages} · {type: 'failed', id, message} ·
// {type: 'pages', id, run, pages: [{num, text} | {num, error}], done} (text: the page's PageText).

import { pageText } from './findtext.js';

const BATCH_MS = 100;
/**
 * The engine's in-thread parser answers through promises only: a reading would hold the thread
 * until its last page, and a close or another document's open would wait that long. It lets
 * other messages in this often.
 */
const YIELD_MS = 15;

const turn = new MessageChannel();
/** @type {(() => void)[]} */
const turnWaiters = [];
turn.port1.onmessage = () => turnWaiters.shift()?.();
/** @returns {Promise<void>} after the messages waiting for this thread have been handled */
function yieldTurn() {
  return new Promise((resolve) => {
    turnWaiters.push(resolve);
    turn.port2.postMessage(null);
  });
}

/** The engine, loaded at the first document: its parser is run in this thread. */
let loading = null;
/** @param {{lib: string, worker: string}} files */
function engine(files) {
  if (!loading) {
    loading = (async () => {
      // The parser's module, given to the display side as its in-thread worker. Imported in a
      // thread, it also listens to this thread's messages by itself, and greets the window: none
      // of ours is addressed to it, and the window does not listen to its greeting.
      globalThis.pdfjsWorker = await import(files.worker);
      return import(files.lib);
    })();
    // A failed load may be tried again by the next document.
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

/** Open documents by id, with the reading under way (0 when none). @type {Map<number, {doc: any, run: number}>} */
const docs = new Map();

async function open(id, data, files) {
  try {
    const lib = await engine(files);
    const task = lib.getDocument({
      data,
      cMapUrl: files.cMapUrl,
      cMapPacked: true,
      standardFontDataUrl: files.standardFontDataUrl,
      // This thread fetches what the parser needs itself; fonts are never drawn here.
      useWorkerFetch: true,
      useSystemFonts: true,
      disableFontFace: true,
      isOffscreenCanvasSupported: false,
      isEvalSupported: false,
      enableXfa: false,
    });
    const doc = await task.promise;
    docs.set(id, { doc, run: 0 });
    postMessage({ type: 'opened', id, numPages: doc.numPages });
  } catch (err) {
    postMessage({ type: 'failed', id, message: err instanceof Error ? err.message : String(err) });
  }
}

async function read(id, run, pages) {
  const entry = docs.get(id);
  if (!entry) return;
  entry.run = run;
  const stopped = () => entry.run !== run || docs.get(id) !== entry;
  let batch = [];
  let moved = [];
  let since = performance.now();
  let yielded = since;
  const flush = (done) => {
    postMessage({ type: 'pages', id, run, pages: batch, done }, moved);
    batch = [];
    moved = [];
    since = performance.now();
  };
  for (const num of pages) {
    if (stopped()) return;
    try {
      const proxy = await entry.doc.getPage(num);
      const content = await proxy.getTextContent();
      const text = pageText(content.items, proxy.getViewport({ scale: 1 }).transform, content.styles);
      proxy.cleanup();
      batch.push({ num, text });
      moved.push(text.starts.buffer, text.boxes.buffer);
      if (text.faces) moved.push(text.faces.of.buffer);
      if (text.turns) moved.push(text.turns.buffer);
    } catch (err) {
      batch.push({ num, error: err instanceof Error ? err.message : String(err) });
    }
    const now = performance.now();
    if (now - since >= BATCH_MS || num === pages[0]) flush(false);
    if (now - yielded >= YIELD_MS) {
      await yieldTurn();
      yielded = performance.now();
    }
  }
  if (stopped()) return;
  flush(true);
  entry.run = 0;
}

async function close(id) {
  const entry = docs.get(id);
  if (!entry) return;
  entry.run = 0;
  docs.delete(id);
  await entry.doc.destroy().catch(() => {});
}

addEventListener('message', (e) => {
  const msg = e.data;
  if (msg?.type === 'warm') engine(msg.engine).catch(() => {});
  if (!msg || typeof msg !== 'object' || typeof msg.id !== 'number') return;
  if (msg.type === 'open') open(msg.id, msg.data, msg.engine);
  else if (msg.type === 'read') read(msg.id, msg.run, msg.pages);
  else if (msg.type === 'stop') {
    const entry = docs.get(msg.id);
    if (entry?.run === msg.run) entry.run = 0;
  } else if (msg.type === 'close') close(msg.id);
});

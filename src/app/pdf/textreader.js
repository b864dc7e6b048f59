// The find's text reader: a document's page texts read by an engine of its own in a thread of its
// own (text.worker.js). The viewer's engine thread stays free to draw the pages in view, and the
// window receives each page's text already built, a batch of pages at a time. Documents opened
// here are parsed again from their bytes; each is closed when its reading ends.

import { ENGINE_FILES, ownBytes } from './pdfjs.js';

const WORKER_URL = new URL('./text.worker.js', import.meta.url);

/**
 * @typedef {import('./findtext.js').PageText} PageText
 * @typedef {{num: number, text?: PageText, err?: unknown}} PageRead a page's text, or why not
 * @typedef {{numPages: number, pages: (nums: number[]) => AsyncIterable<PageRead>, close?: () => void}} TextSource
 *   pages gives the pages asked, in the order asked
 */

/** @type {Worker|null} */
let worker = null;
let seq = 0;
/** What each open document does with the messages about it. @type {Map<number, (msg: any) => void>} */
const listeners = new Map();

function textWorker() {
  if (worker) return worker;
  const w = new Worker(WORKER_URL, { type: 'module' });
  // What carries no id of ours (the parser's own greeting) is not listened to.
  w.onmessage = ({ data }) => listeners.get(data?.id)?.(data);
  w.onerror = (event) => {
    // Every document open in it fails; the next one starts another thread.
    const message = event.message || 'Lettura del testo non riuscita';
    for (const listen of [...listeners.values()]) listen({ type: 'failed', message });
    listeners.clear();
    w.terminate();
    if (worker === w) worker = null;
  };
  worker = w;
  return w;
}

/** Starts the reader's thread and loads its engine, so that the first document opens sooner. */
export function warmTextReader() {
  textWorker().postMessage({ type: 'warm', engine: ENGINE_FILES });
}

/**
 * Opens a document in the text reader. Its pages may be read several times, one reading at a
 * time (a new one ends the one before); `close()` lets the document go.
 * @param {Blob|ArrayBuffer|Uint8Array} bytes
 * @returns {Promise<TextSource & {close: () => void}>}
 * @throws when the bytes are not a readable PDF
 */
export async function openText(bytes) {
  const data = await ownBytes(bytes);
  const w = textWorker();
  const id = ++seq;
  /** @type {Error|null} */
  let failure = null;
  /**
   * The reading under way: the pages come in order and wait in its queue until taken.
   * @type {{run: number, queue: any[], ended: boolean, wake: (() => void)|null}|null}
   */
  let current = null;
  let runs = 0;
  const { promise: opened, resolve, reject } = Promise.withResolvers();
  listeners.set(id, (msg) => {
    if (msg.type === 'opened') resolve(msg.numPages);
    else if (msg.type === 'pages' && msg.run === current?.run) current.queue.push(...msg.pages);
    else if (msg.type === 'failed') {
      failure = new Error(msg.message);
      reject(failure);
    }
    current?.wake?.();
  });
  w.postMessage({ type: 'open', id, data, engine: ENGINE_FILES }, [data.buffer]);
  const close = () => {
    if (!listeners.delete(id)) return;
    current?.wake?.();
    if (worker === w) w.postMessage({ type: 'close', id });
  };
  let numPages;
  try {
    numPages = await opened;
  } catch (err) {
    listeners.delete(id);
    throw err;
  }
  return {
    numPages,
    close,
    async *pages(nums) {
      if (current) {
        current.ended = true;
        current.wake?.();
      }
      const mine = { run: ++runs, queue: /** @type {any[]} */ ([]), ended: false, wake: null };
      current = mine;
      w.postMessage({ type: 'read', id, run: mine.run, pages: nums });
      let taken = 0;
      try {
        for (let at = 0; taken < nums.length; ) {
          if (at === mine.queue.length) {
            if (failure) throw failure;
            if (mine.ended || !listeners.has(id)) return;
            await new Promise((r) => (mine.wake = () => r(undefined)));
            mine.wake = null;
            continue;
          }
          const page = mine.queue[at];
          mine.queue[at++] = null;
          taken++;
          yield page.error === undefined
            ? { num: page.num, text: page.text }
            : { num: page.num, err: new Error(page.error) };
        }
      } finally {
        if (current === mine) current = null;
        // Stopped early: the thread stops reading for it.
        if (taken < nums.length && listeners.has(id) && worker === w)
          w.postMessage({ type: 'stop', id, run: mine.run });
      }
    },
  };
}

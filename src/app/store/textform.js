// The bytes of project.json, made in a worker of our own so that writing a large board does not
// hold the page. The indented text form takes the page's thread for a good part of a second on a
// large board, and copying the object to a worker costs about as much; compact JSON text is many
// times faster to make, so the page sends that and the worker parses it and writes the indented
// form. Through JSON and back, a value has the same text form, except a Blob: compact text
// writes it {} where the text form leaves it out, so an object holding one is made on the page.
// Wherever the worker cannot help (no workers, it failed to start, it reported an error) the
// same text is made here on the page, so a write is never lost and the file is the same.

import { holdsBlob, toJSONBytes } from '../serialize.js';

/** How long a starting worker may take to load before the page stops waiting for it, in ms. */
export const START_TIMEOUT = 10000;
/**
 * How long a request may wait for its answer before the worker is taken for stuck and the page
 * makes the text itself: a worker that dies without a word would otherwise hold every write,
 * and closing the window with them. Far above what the largest board takes.
 */
export const ANSWER_TIMEOUT = 30000;

const WORKER_URL = new URL('./textform.worker.js', import.meta.url);

/** @type {Worker|null|false} the running worker, null before the first use, false once given up */
let worker = null;
let nextId = 1;
/** @type {Map<number, {resolve: (bytes: Uint8Array) => void, onThePage: () => void, timer: any}>} */
const pending = new Map();
let startTimer = null;
let ready = false;

/** Every request still waiting is made on the page, and the worker is not used again. */
function giveUp() {
  clearTimeout(startTimer);
  if (worker) worker.terminate();
  worker = false;
  ready = false;
  const waiting = [...pending.values()];
  pending.clear();
  for (const request of waiting) {
    clearTimeout(request.timer);
    request.onThePage();
  }
}

function answer({ data }) {
  if (data?.ready) {
    clearTimeout(startTimer);
    ready = true;
    return;
  }
  const request = pending.get(data?.id);
  if (!request) return;
  pending.delete(data.id);
  clearTimeout(request.timer);
  if (data.bytes instanceof Uint8Array) request.resolve(data.bytes);
  else request.onThePage(); // the page says the same thing in its own words, or manages
}

/** @returns {Worker|false} */
function started() {
  if (worker !== null) return worker;
  if (typeof Worker !== 'function') return (worker = false);
  try {
    worker = new Worker(WORKER_URL, { type: 'module' });
  } catch {
    return (worker = false);
  }
  worker.addEventListener('message', answer);
  worker.addEventListener('messageerror', giveUp);
  worker.addEventListener('error', (event) => {
    event.preventDefault?.();
    giveUp();
  });
  startTimer = setTimeout(giveUp, START_TIMEOUT);
  return worker;
}

/**
 * The text form of `obj` as UTF-8 bytes, the same as toJSONBytes gives.
 * @param {unknown} obj
 * @returns {Promise<Uint8Array>} rejects only when the object has no text form at all (a cycle,
 *   a BigInt)
 */
export function projectBytes(obj) {
  return new Promise((resolve, reject) => {
    const onThePage = () => {
      try {
        resolve(toJSONBytes(obj));
      } catch (err) {
        reject(err);
      }
    };
    const w = holdsBlob(obj) ? false : started();
    if (!w) return onThePage();
    let text;
    try {
      text = JSON.stringify(obj);
    } catch (err) {
      return reject(err); // a cycle or a BigInt: no text form at all
    }
    const id = nextId++;
    pending.set(id, { resolve, onThePage, timer: setTimeout(giveUp, ANSWER_TIMEOUT) });
    w.postMessage({ id, text });
  });
}

/** @returns {boolean} true once the worker has loaded and is taking requests */
export function workerReady() {
  return ready;
}

/** Forgets the worker, so that the next request starts a new one (tests). */
export function resetWorker() {
  clearTimeout(startTimer);
  if (worker) worker.terminate();
  worker = null;
  ready = false;
  for (const request of pending.values()) {
    clearTimeout(request.timer);
    request.onThePage();
  }
  pending.clear();
}

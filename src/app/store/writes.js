// Writing loaded projects to disk: the write-behind timer, the per-project queue, and
// reporting failures of writes that no caller waits for.
// Glossary: `segna` schedule a write, `scrivi` write now, `serializza` the file's content,
// `ATTESA` the quiet period, `coda` a project's write queue.

import * as fsapi from '../fsapi.js';
import { EXPORT_FORMAT, EXPORT_VERSION } from '../serialize.js';
import { aperti } from './cache.js';
import { projectBytes } from './textform.js';

/** Quiet period before a changed project is written, in ms. */
export const ATTESA = 400;

/** @type {Set<(message: string) => void>} */
const failureListeners = new Set();

/**
 * Registers a listener for failed background writes (timer or flushAll). It hears the
 * host's message once per run of failures of a project; a successful write ends the run.
 * @param {(message: string) => void} listener
 * @returns {() => void} removes the listener
 */
export function onWriteFailure(listener) {
  failureListeners.add(listener);
  return () => failureListeners.delete(listener);
}

/** Forgets every listener. */
export function clearFailureListeners() {
  failureListeners.clear();
}

/** @type {Set<Promise<void>>} queued or running jobs of every project, removed ones included */
const inFlight = new Set();

const withoutBlob = ({ blob, ...rest }) => rest;

/**
 * The content of project.json for a loaded project, as of now.
 * @param {import('./cache.js').Voce} voce
 */
export function serializza(voce) {
  return {
    format: EXPORT_FORMAT,
    version: EXPORT_VERSION,
    savedAt: new Date().toISOString(),
    project: voce.project,
    documents: Array.from(voce.documents.values(), withoutBlob),
    nodes: [...voce.nodes.values()],
    edges: [...voce.edges.values()],
    groups: [...voce.groups.values()],
  };
}

/**
 * Appends a job to the project's queue. It starts once the previous job has ended,
 * whether that one succeeded or not: two overlapping writes into one folder would let
 * the last to finish win, which need not carry the newest data.
 * @template T
 * @param {import('./cache.js').Voce} voce
 * @param {() => Promise<T>} job
 * @returns {Promise<T>}
 */
export function enqueue(voce, job) {
  const result = voce.coda.then(job);
  const tail = result.then(
    () => {},
    () => {},
  );
  voce.coda = tail;
  inFlight.add(tail);
  tail.then(() => inFlight.delete(tail));
  return result;
}

/**
 * Writes the project now, through its queue; serialises when the job starts, so it
 * carries the newest content and the current slug.
 * @param {import('./cache.js').Voce} voce
 * @returns {Promise<void>} rejects with the host's message
 */
export function scrivi(voce) {
  cancelTimer(voce);
  return enqueue(voce, async () => {
    // Removed while waiting: writing now would bring the deleted folder back.
    if (voce.removed) return;
    try {
      // The text is made in a worker, so a large board does not stall the page.
      const bytes = await projectBytes(serializza(voce));
      await fsapi.writeProject(voce.slug, bytes);
    } catch (err) {
      // Remembered, so flushAll (and closing) tries again even with no change pending.
      voce.writeFailed = true;
      throw err;
    }
    voce.writeFailed = false;
    voce.failureReported = false;
  });
}

/** A write with no caller to report to: its failure goes to the listeners, never unhandled. */
function writeInBackground(voce) {
  return scrivi(voce).catch((err) => {
    if (voce.failureReported) return;
    voce.failureReported = true;
    const message = err instanceof Error ? err.message : String(err);
    for (const listener of failureListeners) {
      try {
        listener(message);
      } catch {
        // A faulty listener must not stop the others.
      }
    }
  });
}

/** @param {import('./cache.js').Voce} voce */
export function cancelTimer(voce) {
  clearTimeout(voce.timer);
  voce.timer = null;
}

/**
 * Write-behind: (re)starts the quiet period after which the project is written, so a
 * burst of changes such as a drag writes once, at its end.
 * @param {import('./cache.js').Voce} voce
 */
export function segna(voce) {
  cancelTimer(voce);
  voce.timer = setTimeout(() => {
    voce.timer = null;
    writeInBackground(voce);
  }, ATTESA);
}

/**
 * Writes at once every loaded project with a write pending, or whose last write failed: a
 * failed background write has no timer left, and its changes would otherwise wait for the
 * next edit, which may never come before the window closes.
 * @returns {Promise<void>} resolves when those writes have ended; never rejects
 */
export async function flushAll() {
  const jobs = [];
  for (const voce of aperti.values()) {
    if (voce.timer !== null || voce.writeFailed) jobs.push(writeInBackground(voce));
  }
  await Promise.all(jobs);
}

/**
 * flushAll, then waits for every write already queued or running as well: what the
 * host waits for before it closes the window.
 * @returns {Promise<void>} never rejects
 */
export async function flushAndWait() {
  await flushAll();
  // Jobs queued while waiting (a rename, a delete) are waited for as well.
  while (inFlight.size > 0) await Promise.all([...inFlight]);
}

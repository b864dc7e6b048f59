// Scanned PDFs made text: the pages that are pictures are found when a document is shown, a bar
// offers to recognise them, and the recognition runs in the background one page at a time — the
// pages in view first — with its progress and a stop button on the document's row. Recognised
// words become the page's text layer, the find's text, and a file kept beside the PDF, so a
// reopened document is not recognised again.

import { documents } from '../store.js';
import * as fsapi from '../fsapi.js';
import * as viewer from '../pdf/viewer.js';
import { loadDocument } from '../pdf/pdfjs.js';
import { drawPageImage } from '../pdf/ocrimage.js';
import { keptTexts, setRecognisedText } from '../pdf/find.js';
import { answerToWords, fitsPage, isScannedText, ocrFileText, parseOcrFile, wordsPageText } from '../pdf/scanned.js';
import { reportFailure } from '../ui/toast.js';
import { state, stillOpen, $ } from './state.js';

/** @typedef {import('../pdf/scanned.js').PageWords} PageWords */

export const START_LABEL = 'Riconosci il testo';
export const STOP_LABEL = 'Ferma';
/** The kept file is written at most this often while pages come (and once more at the end). */
const WRITE_MS = 4000;
/** How long a page waits for the pages in view to be drawn before it looks again. */
const YIELD_MS = 16;
/**
 * Pages looked at in the background when a document is shown. Each look makes the engine find
 * and keep a page (close to a second apiece in a file of 100,000 pages): past this, only the
 * pages that come into view are looked at, and a recognition asked for looks at all of them.
 */
export const LOOK_AHEAD_PAGES = 300;

/**
 * @typedef {object} Job a recognition under way
 * @property {boolean} cancelled
 * @property {boolean} silent stopped because its document or project went: nothing is written
 * @property {string|null} current the id of the page the host is recognising
 * @property {{cancel: () => void}|null} drawing the page image being drawn
 *
 * @typedef {object} Entry a document of the open project, as recognition knows it
 * @property {string} id @property {string} projectId
 * @property {object} record the document record (its bytes in `blob`)
 * @property {Map<number, PageWords>} pages recognised pages, kept or recognised now
 * @property {Set<number>} scanned pages found to be pictures
 * @property {Set<number>} examined pages whose text was looked at
 * @property {Set<number>} failed pages whose recognition failed in this session
 * @property {Promise<void>} loaded the kept file read (or found missing or not believed)
 * @property {Promise<string>|null} hash of the PDF's bytes
 * @property {Promise<void>|null} examining the search for scanned pages under way
 * @property {Job|null} job
 * @property {boolean} dirty pages recognised since the file was last written
 * @property {number} timer the pending write; 0 when none
 * @property {Promise<void>} writing the last write started
 */

/** @type {Map<string, Entry>} */
const entries = new Map();
/** @type {Promise<{available: boolean, langs: string, message: string|null}>|null} */
let status = null;
let seq = 0;
/**
 * One page at a time goes to the host, whatever the number of documents being recognised: the
 * host has a worker per core, and the window needs one of them.
 */
let hostTurn = Promise.resolve();

/**
 * Recognises one page image when the host's turn comes, unless it was stopped meanwhile.
 * @param {Parameters<typeof fsapi.recognizePage>[0]} page @param {Uint8Array} pixels
 * @param {() => boolean} gone
 */
function recognizeInTurn(page, pixels, gone) {
  const answer = hostTurn.then(() =>
    gone() ? Promise.reject(new Error('Riconoscimento annullato')) : fsapi.recognizePage(page, pixels),
  );
  hostTurn = answer.then(
    () => {},
    () => {},
  );
  return answer;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
/** @returns {Iterable<number>} first to last, without making the list */
function* range(first, last) {
  for (let n = first; n <= last; n++) yield n;
}

/** Whether recognition is possible here, asked of the host once. */
function recognitionStatus() {
  status ??= fsapi.recognitionStatus().catch((err) => ({
    available: false,
    langs: '',
    message: err instanceof Error ? err.message : String(err),
  }));
  return status;
}

/** SHA-256 of the PDF's bytes, in hexadecimal: a replaced PDF is recognised again. */
async function hashOf(blob) {
  const bytes = await blob.arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

/**
 * The entry of a document of the open project, made (and its kept file read) at the first ask.
 * @param {object} record with its bytes attached
 * @returns {Entry}
 */
function entryOf(record) {
  let entry = entries.get(record.id);
  if (entry && entry.record === record) return entry;
  if (entry) stopJob(entry, true);
  entry = {
    id: record.id,
    projectId: record.projectId,
    record,
    pages: new Map(),
    scanned: new Set(),
    examined: new Set(),
    failed: new Set(),
    loaded: Promise.resolve(),
    hash: null,
    examining: null,
    job: null,
    dirty: false,
    timer: 0,
    writing: Promise.resolve(),
  };
  entries.set(record.id, entry);
  const made = entry;
  made.loaded = readKept(made).catch((err) => console.error(err));
  return made;
}

/** @param {Entry} entry @returns {Promise<string>} */
function hashFor(entry) {
  entry.hash ??= hashOf(entry.record.blob);
  return entry.hash;
}

/** Reads the file kept beside the PDF; pages of a file not believed are simply recognised again. */
async function readKept(entry) {
  const [text, hash, { langs }] = await Promise.all([
    documents.readOcr(entry.id, entry.projectId).catch((err) => {
      // Unreadable or too large: the same as none.
      console.error(err);
      return null;
    }),
    hashFor(entry),
    recognitionStatus(),
  ]);
  if (text === null || entries.get(entry.id) !== entry) return;
  const pages = parseOcrFile(text, { langs, size: entry.record.blob.size, hash, pageCount: entry.record.pageCount });
  if (!pages) return;
  for (const [num, page] of pages) {
    if (!entry.pages.has(num)) publish(entry, num, page);
  }
}

/** Makes a recognised page known: to the find, and to the viewer when the page is shown. */
function publish(entry, num, page) {
  entry.pages.set(num, page);
  keptTexts(entry.id)[num - 1] = wordsPageText(page);
  if (viewer.currentDocId() === entry.id) viewer.refreshText(num);
}

/**
 * The recognised words of a page for its text layer; null for a page without (or with no word).
 * @param {string} docId @param {number} num
 * @returns {PageWords|null}
 */
export function recognisedWords(docId, num) {
  const page = entries.get(docId)?.pages.get(num);
  return page && page.words.length > 0 ? page : null;
}

/** The find's text of a recognised page, reading the kept file first if need be. */
async function recognisedText(docId, num) {
  let entry = entries.get(docId);
  if (!entry && state.current) {
    const record = await documents.get(docId, state.current.id).catch(() => null);
    if (record?.blob) entry = entryOf(record);
  }
  if (!entry) return null;
  await entry.loaded;
  const page = entry.pages.get(num);
  return page ? wordsPageText(page) : null;
}

/** @param {Entry} entry @returns {number[]} scanned pages still to recognise, in page order */
function pending(entry) {
  return [...entry.scanned].filter((n) => !entry.pages.has(n) && !entry.failed.has(n)).sort((a, b) => a - b);
}

/**
 * Looks at the text of every page not looked at yet: one with (almost) none is scanned. A kept
 * page recognised on a page of another size is dropped. Polite: waits while the viewer draws.
 * @param {Entry} entry @param {any} doc an engine document of it
 * @param {() => boolean} isCancelled
 * @param {boolean} polite
 */
async function examine(entry, doc, isCancelled, polite, pages = range(1, doc.numPages)) {
  for (const num of pages) {
    if (entry.examined.has(num)) continue;
    // The bar needs one page to recognise; the rest are looked at when the student asks.
    if (polite && pending(entry).length > 0) return;
    while (polite && viewer.isBusy()) {
      await pause(YIELD_MS);
      if (isCancelled()) return;
    }
    if (isCancelled()) return;
    let scanned = false;
    try {
      const proxy = await doc.getPage(num);
      const { width, height } = proxy.getViewport({ scale: 1 });
      const kept = entry.pages.get(num);
      if (kept && !fitsPage(kept, width, height)) entry.pages.delete(num);
      const content = await proxy.getTextContent();
      scanned = isScannedText(content.items.map((it) => it.str ?? '').join(''));
    } catch (err) {
      if (isCancelled()) return;
      console.error(`Pagina ${num}: testo non letto`, err);
    }
    if (isCancelled()) return;
    entry.examined.add(num);
    if (scanned) {
      entry.scanned.add(num);
      if (!entry.pages.has(num)) showBar();
    }
  }
}

/**
 * The next page to recognise: a pending page in view first (when the document is shown), else
 * the first pending page.
 * @param {Entry} entry @returns {number} 0 when none is left
 */
function nextPage(entry) {
  const left = pending(entry);
  if (!left.length) return 0;
  if (viewer.currentDocId() === entry.id) {
    const first = viewer.firstVisiblePage();
    for (const n of [first, first + 1]) if (left.includes(n)) return n;
  }
  return left[0];
}

/**
 * Recognises the pending pages of a document, until none is left or it is stopped. Runs on an
 * engine document of its own, so the reader may show another document meanwhile.
 * @param {Entry} entry @param {Job} job
 */
async function run(entry, job) {
  const project = state.current;
  const gone = () => job.cancelled || !stillOpen(project) || entries.get(entry.id) !== entry;
  const { langs } = await recognitionStatus();
  await entry.loaded;
  if (gone()) return;
  const doc = await loadDocument(entry.record.blob);
  let failure = null;
  try {
    await examine(entry, doc, gone, false);
    paintRow(entry);
    for (let num = nextPage(entry); num && !gone(); num = nextPage(entry)) {
      while (viewer.isBusy() && !gone()) await pause(YIELD_MS);
      if (gone()) break;
      let image;
      try {
        image = await drawPageImage(doc, num, (task) => (job.drawing = task));
      } catch (err) {
        if (gone()) break;
        failure ??= err;
        entry.failed.add(num);
        continue;
      } finally {
        job.drawing = null;
      }
      if (gone()) break;
      const id = `ocr-${++seq}`;
      job.current = id;
      let answer;
      try {
        answer = await recognizeInTurn(
          { id, width: image.width, height: image.height, langs, dpi: image.dpi },
          image.pixels,
          gone,
        );
      } catch (err) {
        if (gone()) break;
        failure ??= err;
        entry.failed.add(num);
        continue;
      } finally {
        job.current = null;
        image.pixels = new Uint8Array(0);
      }
      // Stopped while the host was answering: a page already done is kept, unless it went.
      if (job.silent || entries.get(entry.id) !== entry) break;
      publish(entry, num, answerToWords(answer, image.w, image.h));
      entry.dirty = true;
      scheduleWrite(entry);
      paintRow(entry);
    }
  } finally {
    await doc.destroy().catch(() => {});
  }
  if (failure)
    reportFailure(failure, `Riconoscimento non riuscito: ${failure instanceof Error ? failure.message : failure}`);
}

/** Writes the kept file in a while, once for all the pages recognised until then. */
function scheduleWrite(entry) {
  if (entry.timer) return;
  entry.timer = window.setTimeout(() => {
    entry.timer = 0;
    writeKept(entry);
  }, WRITE_MS);
}

/**
 * Writes the kept file now if pages were recognised since the last write; nothing once the
 * document or its project has gone.
 * @param {Entry} entry @returns {Promise<void>}
 */
function writeKept(entry) {
  clearTimeout(entry.timer);
  entry.timer = 0;
  if (!entry.dirty || entries.get(entry.id) !== entry) return entry.writing;
  entry.dirty = false;
  const write = async () => {
    const [hash, { langs }] = await Promise.all([hashFor(entry), recognitionStatus()]);
    if (entries.get(entry.id) !== entry) return;
    const text = ocrFileText({ langs, size: entry.record.blob.size, hash, pages: entry.pages });
    await documents.writeOcr(entry.id, entry.projectId, text);
  };
  entry.writing = entry.writing.then(write).catch((err) => console.error(err));
  return entry.writing;
}

/**
 * Stops a document's recognition. A stop asked by the user keeps (and writes) the pages done; a
 * silent one, for a document or project that went, writes nothing.
 * @param {Entry} entry @param {boolean} silent
 */
function stopJob(entry, silent) {
  const job = entry.job;
  if (!job) return;
  job.cancelled = true;
  job.silent ||= silent;
  job.drawing?.cancel();
  if (job.current) fsapi.cancelRecognition(job.current).catch((err) => console.error(err));
}

/**
 * Starts recognising the shown document's scanned pages, unless it runs already.
 * @param {Entry} entry
 */
function start(entry) {
  if (entry.job) return;
  /** @type {Job} */
  const job = { cancelled: false, silent: false, current: null, drawing: null };
  entry.job = job;
  showBar();
  paintRow(entry);
  run(entry, job)
    .catch((err) => {
      if (!job.cancelled) reportFailure(err);
    })
    .finally(() => {
      if (entry.job === job) entry.job = null;
      if (!job.silent) writeKept(entry);
      paintRow(entry);
      showBar();
    });
}

/** Shows the bar over the PDF pane when the shown document has scanned pages still to recognise. */
function showBar() {
  const bar = $('pdf-scan-bar');
  const button = /** @type {HTMLButtonElement} */ ($('pdf-scan-start'));
  const docId = viewer.currentDocId();
  const entry = docId === null ? undefined : entries.get(docId);
  const wanted = !!entry && !entry.job && pending(entry).length > 0 && !$('pdf-scroll').hidden;
  if (!wanted) {
    bar.hidden = true;
    return;
  }
  recognitionStatus().then(({ available, message }) => {
    // Written only when it changes: the bar is shown again for every scanned page found, and a
    // button whose text is replaced between press and release takes no click.
    const label = available ? START_LABEL : (message ?? START_LABEL);
    if (button.disabled !== !available) button.disabled = !available;
    if (button.textContent !== label) button.textContent = label;
    if (button.title !== label) button.title = label;
  });
  if (bar.hidden) bar.hidden = false;
}

/** @param {Entry} entry @returns {[number, number]} scanned pages recognised, and all of them */
function progress(entry) {
  let done = 0;
  for (const n of entry.scanned) if (entry.pages.has(n)) done++;
  return [done, entry.scanned.size];
}

/** Writes or removes the progress and the stop button on a document's row. */
function paintRow(entry) {
  const item = $('doc-list')?.querySelector(`.doc-item[data-id="${CSS.escape(entry.id)}"]`);
  if (!item) return;
  let box = item.querySelector('.doc-ocr');
  if (!entry.job) {
    box?.remove();
    return;
  }
  if (!box) {
    box = document.createElement('span');
    box.className = 'doc-ocr';
    const label = document.createElement('span');
    label.className = 'doc-ocr-progress';
    label.setAttribute('role', 'status');
    const stop = document.createElement('button');
    stop.type = 'button';
    stop.className = 'btn ghost doc-ocr-stop';
    stop.textContent = STOP_LABEL;
    stop.addEventListener('click', (e) => {
      e.stopPropagation();
      stopJob(entry, false);
    });
    // A press on the button is not a press on the row.
    stop.addEventListener('keydown', (e) => e.stopPropagation());
    box.append(label, stop);
    item.append(box);
  }
  const [done, total] = progress(entry);
  const text = `Riconoscimento ${done}/${total}`;
  const label = /** @type {HTMLElement} */ (box.querySelector('.doc-ocr-progress'));
  if (label.textContent !== text) label.textContent = text;
}

/** Writes every running recognition's progress on the rail (its rows were made again). */
export function paintRecognitionRows() {
  for (const entry of entries.values()) paintRow(entry);
}

/**
 * A document was shown in the pane: its kept file is read, its recognised pages given their
 * layer, and its pages looked at for pictures of text in the background.
 * @param {object} record the document record, its bytes attached
 */
export function recognitionShown(record) {
  const doc = viewer.engineDoc();
  if (!doc || viewer.currentDocId() !== record.id || !record.blob) return;
  const entry = entryOf(record);
  showBar();
  entry.loaded.then(() => {
    if (viewer.currentDocId() !== entry.id) return;
    for (const num of entry.pages.keys()) viewer.refreshText(num);
    if (entry.examining) return;
    const stale = () => viewer.engineDoc() !== doc || entries.get(entry.id) !== entry;
    entry.examining = examine(entry, doc, stale, true, range(1, Math.min(doc.numPages, LOOK_AHEAD_PAGES)))
      .catch((err) => console.error(err))
      .finally(() => {
        entry.examining = null;
        showBar();
      });
  });
}

/**
 * A page of the shown document came into view: looked at, if the background look did not reach
 * it, so a scanned page deep in a long document still shows the bar.
 * @param {number} num
 */
export function recognitionPageShown(num) {
  const doc = viewer.engineDoc();
  const id = viewer.currentDocId();
  const entry = id === null ? undefined : entries.get(id);
  if (!doc || !entry || num <= LOOK_AHEAD_PAGES || entry.examined.has(num) || entry.job) return;
  const stale = () => viewer.engineDoc() !== doc || entries.get(entry.id) !== entry;
  entry.loaded
    .then(() => examine(entry, doc, stale, true, [num]))
    .then(() => showBar())
    .catch((err) => console.error(err));
}

/** The pane's document changed or went: the bar follows. */
export function refreshRecognitionBar() {
  showBar();
}

/**
 * A document leaves the project: its recognition stops and nothing more is written for it.
 * @param {string} id
 */
export function forgetRecognition(id) {
  const entry = entries.get(id);
  if (!entry) return;
  stopJob(entry, true);
  clearTimeout(entry.timer);
  entries.delete(id);
  showBar();
}

/** The project closes: every recognition stops, and nothing more is written. */
export function leaveRecognition() {
  for (const id of [...entries.keys()]) forgetRecognition(id);
}

/**
 * Wires the bar's button and gives the viewer and the find the recognised words.
 * @param {AbortSignal} [signal]
 */
export function initRecognition(signal) {
  setRecognisedText(recognisedText);
  $('pdf-scan-start').addEventListener(
    'click',
    () => {
      const docId = viewer.currentDocId();
      const entry = docId === null ? undefined : entries.get(docId);
      if (entry) start(entry);
    },
    { signal },
  );
}

// Find across the project's PDFs: every document's text is read (kept afterwards, as for the
// open one) and the hits are listed in a panel over the PDF pane, by document, each with its
// page and a snippet. A click opens the document at the hit; a result dragged onto the board is
// a passage like a selected one (the drag asks resultRefAt).

import * as viewer from '../pdf/viewer.js';
import { compileQuery, hitText, snippet } from '../pdf/findtext.js';
import { keptTexts, pageHits, readAll } from '../pdf/find.js';
import { openText } from '../pdf/textreader.js';
import { showSource } from '../pdf/highlight.js';
import { documents } from '../store.js';
import { toast } from '../ui/toast.js';
import { openDoc } from './docs.js';
import { $, state, stillOpen } from './state.js';

/** Results listed at most per document: more say how many were left out. */
const MAX_PER_DOC = 200;
/**
 * Documents read are listed together at most this often: each change of the list costs the
 * window a frame, as dear as the reading of several pages.
 */
const LIST_MS = 250;

/** Raised by every search and by closing the panel: an older search stops. */
let ticket = 0;

/** The SourceRef of each listed result. @type {WeakMap<Element, object>} */
const refs = new WeakMap();

const panel = () => $('pdf-results');

/** Closes the results panel; a search under way stops. */
export function closeResults() {
  ticket++;
  panel().hidden = true;
  $('pdf-results-list').replaceChildren();
}

/**
 * The SourceRef of the result under a point, for the drag onto the board.
 * @param {number} x @param {number} y screen space
 * @returns {object|null}
 */
export function resultRefAt(x, y) {
  if (panel().hidden) return null;
  const item = document.elementFromPoint(x, y)?.closest('.pdf-result');
  return (item && refs.get(item)) ?? null;
}

/** @param {{id: string, pageCount?: number}} record @returns {boolean} every page's text is kept */
function allKept(record) {
  const list = keptTexts(record.id);
  if (!Number.isInteger(record.pageCount) || list.length !== record.pageCount) return false;
  for (let i = 0; i < list.length; i++) if (!list[i]) return false;
  return true;
}

/**
 * Reads a document's text not yet kept, in the text reader.
 * @returns {Promise<boolean>} false when it could not be read (or the search was given up)
 */
async function readDoc(record, projectId, isCancelled) {
  if (allKept(record)) return true;
  let source = null;
  try {
    const full = await documents.get(record.id, projectId);
    if (!full || isCancelled()) return false;
    source = await openText(full.blob);
    return (await readAll(source, record.id, { isCancelled })) !== null;
  } catch (err) {
    console.error(err);
    return false;
  } finally {
    source?.close();
  }
}

/** One result's row: page and snippet with the hit emphasised. */
function resultItem(name, docId, text, hit) {
  const item = document.createElement('li');
  item.className = 'pdf-result';
  item.tabIndex = 0;
  const page = document.createElement('span');
  page.className = 'pdf-result-page';
  page.textContent = `p. ${hit.page}`;
  const body = document.createElement('span');
  body.className = 'pdf-result-text';
  const cut = snippet(text.text, hit);
  const mark = document.createElement('mark');
  mark.textContent = cut.hit;
  body.append(cut.before, mark, cut.after);
  item.append(page, body);
  item.title = `${name}, pagina ${hit.page}`;
  const ref = { docId, page: hit.page, rects: hit.rects, text: hitText(text.text, hit) };
  refs.set(item, ref);
  const go = async () => {
    await openDoc(docId);
    if (viewer.currentDocId() === docId) showSource(ref);
  };
  item.addEventListener('click', go);
  item.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') go();
  });
  return item;
}

/**
 * Searches every document of the open project for the find field's text and lists the hits.
 * Documents that cannot be read are skipped and named in one toast.
 * @returns {Promise<void>}
 */
export async function searchAllPdfs() {
  const project = state.current;
  const query = compileQuery(/** @type {HTMLInputElement} */ ($('pdf-find-field')).value);
  if (!project || !query) return;
  const mine = ++ticket;
  const isCancelled = () => mine !== ticket || !stillOpen(project);
  const list = $('pdf-results-list');
  const summary = $('pdf-results-count');
  list.replaceChildren();
  panel().hidden = false;
  summary.textContent = 'Ricerca…';
  const docs = [...(await documents.listByProject(project.id).catch(() => []))].sort((a, b) => a.addedAt - b.addedAt);
  const failed = [];
  let total = 0;
  let withHits = 0;
  // The next document is opened and read while the window lists the one before: the reader's
  // thread goes on from one to the next without waiting.
  /** @type {Promise<boolean>[]} */
  const readings = [];
  const reading = (i) => (readings[i] ??= readDoc(docs[i], project.id, isCancelled));
  /** Groups not listed yet. @type {HTMLElement[]} */
  let waiting = [];
  let listedAt = performance.now();
  for (let i = 0; i < docs.length; i++) {
    const record = docs[i];
    if (i + 1 < docs.length) reading(i + 1);
    const read = await reading(i);
    if (isCancelled()) return;
    if (!read) {
      failed.push(record.name);
      continue;
    }
    const texts = keptTexts(record.id);
    const items = [];
    let hits = 0;
    texts.forEach((text, i) => {
      for (const hit of pageHits(text, i + 1, query)) {
        hits++;
        if (items.length < MAX_PER_DOC) items.push(resultItem(record.name, record.id, text, hit));
      }
    });
    if (!hits) continue;
    total += hits;
    withHits++;
    const group = document.createElement('li');
    group.className = 'pdf-results-doc';
    const head = document.createElement('div');
    head.className = 'pdf-results-name';
    head.textContent = `${record.name} · ${hits}`;
    const sub = document.createElement('ul');
    sub.append(...items);
    group.append(head, sub);
    waiting.push(group);
    if (performance.now() - listedAt >= LIST_MS) {
      list.append(...waiting);
      waiting = [];
      listedAt = performance.now();
    }
  }
  if (isCancelled()) return;
  list.append(...waiting);
  summary.textContent = total ? `${total} in ${withHits} PDF` : 'nessuna';
  if (failed.length) toast(`PDF non letti nella ricerca: ${failed.map((n) => `"${n}"`).join(', ')}`, 'error');
}

/**
 * Wires the button, Alt+Enter in the field, the close button and Esc on the panel.
 * @param {AbortSignal} [signal]
 */
export function initAllPdfs(signal) {
  $('pdf-find-all').addEventListener('click', () => searchAllPdfs(), { signal });
  $('pdf-find-field').addEventListener(
    'keydown',
    (e) => {
      if (e.key === 'Enter' && e.altKey) {
        e.preventDefault();
        e.stopImmediatePropagation();
        searchAllPdfs();
      } else if (e.key === 'Escape' && !panel().hidden) {
        // The first Esc closes the results; the next one empties the field.
        e.preventDefault();
        e.stopImmediatePropagation();
        closeResults();
      }
    },
    { capture: true, signal },
  );
  $('pdf-results-close').addEventListener('click', closeResults, { signal });
  panel().addEventListener(
    'keydown',
    (e) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      closeResults();
    },
    { signal },
  );
}

// The documents rail: listing the open project's PDFs, importing new ones (re-attaching the
// sources of an imported project), opening one in the PDF pane and removing one.

import { documents, projects } from '../store.js';
import { newDocument } from '../model.js';
import { messageOf, reportFailure, toast } from '../ui/toast.js';
import { askConfirm } from '../ui/modal.js';
import { docItem, markActive } from '../ui/railitems.js';
import { showImportProgress } from '../ui/importprogress.js';
import { pdfjs, readPageCount } from '../pdf/pdfjs.js';
import * as viewer from '../pdf/viewer.js';
import { clearHighlights } from '../pdf/highlight.js';
import { dropAllText, dropText } from '../pdf/find.js';
import { refreshCoverage } from './coverage.js';
import {
  forgetRecognition,
  leaveRecognition,
  paintRecognitionRows,
  recognitionShown,
  refreshRecognitionBar,
} from './recognition.js';
import { state, stillOpen, $ } from './state.js';

/**
 * The open asked for last, from reading its PDF to showing it; null once it has ended. A second
 * ask for the same document (a node's double click while its PDF still loads) waits for it.
 * @type {{id: string, done: Promise<void>}|null}
 */
let opening = null;
/** The project whose documents' text the find keeps. @type {string|null} */
let textsOf = null;

/** @returns {string|null} the document the pane shows or is opening */
const paneDocId = () => opening?.id ?? viewer.currentDocId();
/** Imports run one after another, so two quick choices never interleave their toasts. */
let importing = Promise.resolve();

/** @param {{index: number, count: number, name: string}|null} at the file being imported, or null */
const showProgress = (at) => showImportProgress($('btn-add-pdf'), $('doc-list'), at);

/**
 * The waiting-document entry a file re-attaches: the first whose name, trimmed and in lower case,
 * equals the file's name without one trailing ".pdf" (any case), trimmed and in lower case.
 * The name is what survives an export; a wrong match costs little, a right one saves all the
 * connecting work.
 * @param {{name: string}} file
 * @param {{id: string, name: string}[]} [pending] the open project's `pendingDocs` by default
 * @returns {{id: string, name: string, pageCount: number}|null}
 */
export function matchPendingDoc(file, pending = state.current?.pendingDocs) {
  if (!Array.isArray(pending) || pending.length === 0) return null;
  const wanted = String(file.name)
    .replace(/\.pdf$/i, '')
    .trim()
    .toLowerCase();
  return pending.find((entry) => String(entry.name).trim().toLowerCase() === wanted) ?? null;
}

/**
 * Lists the open project's documents in the rail, oldest first; the empty text shows exactly
 * when there are none.
 * @returns {Promise<void>}
 */
export async function renderDocs() {
  const id = state.current?.id ?? null;
  // The engine takes seconds to load its worker: start now, while the user looks at the project,
  // not when a PDF is first imported or opened.
  if (id) pdfjs().catch((err) => console.error(err));
  // Document ids may come back in another project with other bytes: its text is read again.
  if (id !== textsOf) {
    dropAllText();
    leaveRecognition();
  }
  textsOf = id;
  const list = id ? await documents.listByProject(id) : [];
  if ((state.current?.id ?? null) !== id) return; // another project opened meanwhile
  const sorted = [...list].sort((a, b) => a.addedAt - b.addedAt);
  $('doc-list').replaceChildren(...sorted.map((doc) => docItem(doc, { onOpen: openDoc, onRemove: removeDoc })));
  $('rail-empty').hidden = sorted.length > 0;
  markActive($('doc-list'), paneDocId());
  paintRecognitionRows();
  refreshCoverage();
}

/**
 * Shows the empty PDF pane: no page column, the placeholder, no rail item active. The viewer is
 * closed with it: a document left open behind the placeholder would take a node's double click
 * (its passage lit where nobody sees it) and make a click on its rail item do nothing.
 */
export function showNoDoc() {
  opening = null;
  $('pdf-scroll').hidden = true;
  $('pdf-placeholder').hidden = false;
  markActive($('doc-list'), null);
  refreshRecognitionBar();
  if (viewer.currentDocId() !== null) closeDoc().catch(reportFailure);
}

/**
 * Closes the PDF open in the viewer and frees it; its highlights go with it.
 * @returns {Promise<void>}
 */
export async function closeDoc() {
  opening = null;
  clearHighlights();
  await viewer.closeDoc();
}

/**
 * Opens a document in the PDF pane; nothing when the pane already shows it. While it is being
 * opened, a second call waits for the same open, so a caller can show a passage once the
 * document is there. A document that cannot be opened is reported and leaves the empty pane.
 * @param {string} id
 * @returns {Promise<void>} settles once this document is shown, has failed or was replaced
 */
export function openDoc(id) {
  const project = state.current;
  if (!id || !project) return Promise.resolve();
  if (opening?.id === id) return opening.done;
  if (!opening && viewer.currentDocId() === id) return Promise.resolve();
  const entry = { id, done: Promise.resolve() };
  opening = entry;
  entry.done = openNow(id, project, entry).finally(() => {
    if (opening === entry) opening = null;
  });
  return entry.done;
}

/**
 * @param {string} id @param {object} project the project it belongs to
 * @param {{id: string}} entry this open, to tell whether a later one replaced it
 */
async function openNow(id, project, entry) {
  let record = null;
  try {
    // Within the open project only: a re-attached PDF takes back an id that another loaded
    // project may hold, with other bytes.
    record = await documents.get(id, project.id);
  } catch (err) {
    // The record is known but its PDF could not be read from disk.
    if (!stillOpen(project) || opening !== entry) {
      console.error(err);
      return;
    }
    const known = await documents.listByProject(project.id).catch(() => []);
    if (opening === entry) failedToOpen(err, known.find((d) => d.id === id)?.name ?? '');
    return;
  }
  // Another project, or another document, asked for while the PDF was read.
  if (!record || !stillOpen(project) || opening !== entry) return;
  // Highlights belong to the document being closed.
  clearHighlights();
  markActive($('doc-list'), id);
  $('pdf-placeholder').hidden = true;
  $('pdf-scroll').hidden = false;
  try {
    if (await viewer.openDoc(record)) recognitionShown(record);
  } catch (err) {
    if (opening !== entry) return; // another document was asked for meanwhile
    failedToOpen(err, record.name);
  }
}

/** @param {unknown} err @param {string} name the document's name */
function failedToOpen(err, name) {
  reportFailure(err, `Impossibile aprire "${name}"`);
  showNoDoc();
}

/**
 * Removes a document after confirmation. Its PDF file stays in the project's folder; notes that
 * cite it keep their text.
 * @param {string} id
 * @param {string} name
 * @returns {Promise<void>}
 */
export async function removeDoc(id, name) {
  const project = state.current;
  if (!project) return;
  if (!(await askConfirm('Rimuovi PDF', `Rimuovere "${name}" dal progetto?`, 'Elimina'))) return;
  // The project may have been left while the question was open: its document stays.
  if (!stillOpen(project)) return;
  try {
    if (paneDocId() === id) {
      await closeDoc();
      showNoDoc();
    }
    forgetRecognition(id);
    await documents.remove(id, project.id);
    dropText(id);
  } catch (err) {
    reportFailure(err);
  }
  await renderDocs();
}

/**
 * Imports PDF files into the open project, one after another. Empty files are skipped without a
 * word; a file that is not a PDF, or whose storing fails, gets its own error toast and the others
 * are still imported. Imported documents are not opened.
 * @param {Iterable<File>} files
 * @returns {Promise<void>} settles when this choice (and any before it) is done
 */
export function importFiles(files) {
  const chosen = [...files];
  const run = importing.then(() => importNow(chosen));
  importing = run.catch(() => {});
  return run;
}

async function importNow(files) {
  const chosen = files.filter((f) => f.size > 0);
  const projectId = state.current?.id;
  if (!chosen.length || !projectId) return;
  let imported = 0;
  let reattached = 0;
  /** @type {[unknown, string][]} each failed file: the failure and what the user is told */
  const rejected = [];
  let unsaved = null;
  try {
    for (const [i, file] of chosen.entries()) {
      showProgress({ index: i + 1, count: chosen.length, name: file.name });
      let pageCount;
      try {
        pageCount = await readPageCount(file);
      } catch (err) {
        rejected.push([err, `"${file.name}" non è un PDF leggibile`]);
        continue;
      }
      try {
        const project = await projects.get(projectId);
        const entry = matchPendingDoc(file, project?.pendingDocs);
        await documents.put(newDocument(projectId, file, pageCount, entry?.id));
        if (entry) {
          const at = project.pendingDocs.indexOf(entry);
          if (at >= 0) project.pendingDocs.splice(at, 1);
          reattached++;
        }
        imported++;
      } catch (err) {
        // Storing failed: say why (a full disk is not a broken PDF).
        rejected.push([err, `"${file.name}": ${messageOf(err)}`]);
      }
    }
    if (imported > 0) {
      // The project was touched: it moves up at home, and the shorter pendingDocs is saved.
      try {
        const project = await projects.get(projectId);
        const saved = await projects.put(
          Array.isArray(project.pendingDocs) ? { id: projectId, pendingDocs: project.pendingDocs } : { id: projectId },
        );
        if (state.current?.id === projectId) state.current = saved;
      } catch (err) {
        // The documents are stored; what was imported is still said, then that saving failed.
        unsaved = err;
      }
      await renderDocs();
    }
  } finally {
    showProgress(null);
  }
  const ending = (n) => (n === 1 ? 'o' : 'i');
  if (imported > 0) toast(`${imported} PDF importat${ending(imported)}`);
  if (reattached > 0) toast(`Fonti riagganciate: ${reattached} PDF ritrovat${ending(reattached)}`);
  for (const [err, text] of rejected) reportFailure(err, text);
  if (unsaved)
    reportFailure(unsaved, `Salvataggio del progetto non riuscito dopo l’importazione: ${messageOf(unsaved)}`);
}

/**
 * The "+ PDF" button and its hidden picker (PDFs, several at once). The picker is emptied after
 * each choice, so choosing the same file again counts as a new choice.
 * @param {AbortSignal} [signal]
 */
export function initImport(signal) {
  const input = /** @type {HTMLInputElement} */ ($('pdf-input'));
  $('btn-add-pdf').addEventListener('click', () => input.click(), { signal });
  input.addEventListener(
    'change',
    () => {
      const files = [...(input.files ?? [])];
      input.value = '';
      importFiles(files).catch(reportFailure);
    },
    { signal },
  );
}

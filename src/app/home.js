// The project library: one card per project of the projects folder, most recently updated
// first, after the two fixed cards "Nuovo progetto" and "Importa progetto".
// Glossary: `assicuraCartella` makes sure there is a projects folder.

import { projects, documents, nodes, edges, groups } from './store.js';
import { isDesktop, projectsDir, chooseProjectsDir } from './fsapi.js';
import { newEdge, newGroup, newNode, newProject } from './model.js';
import { isCanvasFile, parseCanvasImport, parseImport } from './export.js';
import { fromCanvas } from './jsoncanvas.js';
import { showMenu } from './ui/contextmenu.js';
import { askText, askConfirm } from './ui/modal.js';
import { toast, reportFailure } from './ui/toast.js';
import { formatDate, cardDetails, canvasImportedMessage, importedMessage } from './home/format.js';
import { duplicateRecords, importedProject, importRecords } from './home/records.js';

/** @type {(id: string) => unknown} */
let openHandler = () => {};
/** Generation of the newest drawing: an older one that finishes later draws nothing. */
let drawing = 0;
/** The folder dialog being shown, so two needs of a folder open one dialog. */
let choosing = null;

const grid = () => /** @type {HTMLElement} */ (document.getElementById('project-grid'));

function open(id) {
  Promise.resolve()
    .then(() => openHandler(id))
    .catch(reportFailure);
}

function redraw() {
  renderHome().catch(reportFailure);
}

/**
 * Makes sure there is a projects folder, asking for one when none is stored.
 * @returns {Promise<boolean>}
 */
async function assicuraCartella() {
  if (!isDesktop()) return projectsDir.isSet();
  if (projectsDir.isSet()) return true;
  if (choosing) return Boolean(await choosing.catch(() => null));
  choosing = chooseProjectsDir();
  let path = null;
  try {
    path = await choosing;
  } catch (err) {
    reportFailure(err);
    return false;
  } finally {
    choosing = null;
  }
  if (path) return true;
  toast('Scegli una cartella per i progetti per iniziare', 'error');
  return false;
}

function removeCards() {
  for (const card of grid().querySelectorAll('.project-card')) card.remove();
}

/**
 * Draws the library again from the store.
 * @returns {Promise<void>} completes when the cards are in place
 */
export async function renderHome() {
  const generation = ++drawing;
  if (!(await assicuraCartella())) {
    if (generation === drawing) removeCards();
    return;
  }
  let summaries;
  try {
    summaries = await projects.list();
  } catch (err) {
    // The folder became unreachable (moved, drive not mounted): forget it, so the next need of a
    // folder asks for a new one instead of repeating this failure for ever.
    if (generation === drawing) removeCards();
    reportFailure(err, 'Cartella dei progetti non raggiungibile: scegline un’altra');
    projectsDir.set(null);
    return;
  }
  if (generation !== drawing) return;
  removeCards();
  const counts = await Promise.all(
    summaries.map((s) => Promise.all([documents.countByProject(s.id), nodes.countByProject(s.id)])),
  );
  if (generation !== drawing) return;
  grid().append(...summaries.map((s, i) => projectCard(s, counts[i][0], counts[i][1])));
}

function line(className, text) {
  const el = document.createElement('div');
  el.className = className;
  el.textContent = text;
  return el;
}

/** A card for one project summary. */
function projectCard(summary, docCount, nodeCount) {
  const card = document.createElement('div');
  card.className = 'card project-card';
  card.tabIndex = 0;
  card.setAttribute('role', 'button');
  card.dataset.id = summary.id;
  card.append(
    line('card-name', summary.name),
    line('card-details', cardDetails(docCount, nodeCount)),
    line('card-date', formatDate(summary.updatedAt)),
  );
  card.addEventListener('click', () => open(summary.id));
  card.addEventListener('keydown', (e) => {
    if (e.target !== card || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault(); // Space must not scroll the screen
    open(summary.id);
  });
  card.addEventListener('contextmenu', (e) => {
    e.preventDefault();
    showMenu(e.clientX, e.clientY, [
      { label: 'Apri', action: () => open(summary.id) },
      { label: 'Rinomina…', action: () => rename(summary) },
      { label: 'Duplica', action: () => duplicate(summary) },
      'sep',
      { label: 'Elimina…', action: () => remove(summary), danger: true },
    ]);
  });
  return card;
}

async function createProject() {
  if (!(await assicuraCartella())) return;
  const name = await askText('Nuovo progetto', 'Progetto senza nome', 'Crea');
  if (!name) return;
  const project = newProject(name);
  try {
    await projects.add(project);
  } catch (err) {
    reportFailure(err);
    return;
  }
  open(project.id);
}

async function rename(summary) {
  const name = await askText('Rinomina progetto', summary.name);
  if (!name || name === summary.name) return;
  try {
    // Only id and name: the summary's list fields must not be written into the project.
    await projects.put({ id: summary.id, name });
  } catch (err) {
    reportFailure(err);
  }
  redraw();
}

async function remove(summary) {
  const confirmed = await askConfirm(
    'Eliminare il progetto?',
    `"${summary.name}" e tutto il suo contenuto — PDF, note e collegamenti — verranno eliminati. L'operazione non è annullabile.`,
  );
  if (!confirmed) return;
  try {
    await projects.remove(summary.id);
  } catch (err) {
    reportFailure(err);
  }
  redraw();
}

/**
 * Stores the records of a new project one at a time, in order: documents first (the store copies
 * each PDF into the new folder), then nodes, edges and groups.
 * @param {{documents?: object[], nodes: object[], edges: object[], groups: object[]}} records
 * @param {string} [from] the project the documents were copied from, whose folder holds their PDFs
 */
async function putRecords(records, from) {
  for (const doc of records.documents ?? []) await documents.put(doc, { from });
  for (const node of records.nodes) await nodes.put(node);
  for (const edge of records.edges) await edges.put(edge);
  for (const group of records.groups) await groups.put(group);
}

async function duplicate(summary) {
  try {
    // The full record: the summary lacks the view, and the copy would lose it.
    const source = (await projects.get(summary.id)) ?? summary;
    const copy = newProject(`${source.name} (copia)`);
    if (source.viewport) copy.viewport = { ...source.viewport };
    if (typeof source.splitRatio === 'number') copy.splitRatio = source.splitRatio;
    await projects.add(copy);
    const records = duplicateRecords(
      {
        documents: await documents.listByProject(summary.id),
        nodes: await nodes.listByProject(summary.id),
        edges: await edges.listByProject(summary.id),
        groups: await groups.listByProject(summary.id),
      },
      copy.id,
    );
    await putRecords(records, summary.id);
  } catch (err) {
    reportFailure(err);
  }
  redraw();
}

/**
 * A JSON Canvas file made into a new project named after the file: its text nodes, the other
 * kinds turned into text, its groups and edges.
 * @param {File} file
 */
async function importCanvas(file) {
  let data;
  try {
    data = await parseCanvasImport(file);
  } catch (err) {
    reportFailure(err);
    return;
  }
  if (!(await assicuraCartella())) return;
  const name = file.name.replace(/\.canvas$/i, '') || 'Progetto importato';
  const project = newProject(`${name} (importato)`);
  const made = fromCanvas(data, { projectId: project.id, newNode, newEdge, newGroup });
  project.pendingDocs = made.pendingDocs;
  try {
    await projects.add(project);
    await putRecords(made);
  } catch (err) {
    reportFailure(err);
    redraw();
    return;
  }
  toast(canvasImportedMessage(made.counts, project.pendingDocs.length));
  open(project.id);
}

/** @param {File} file */
async function importProject(file) {
  if (isCanvasFile(file)) return importCanvas(file);
  let data;
  try {
    data = await parseImport(file);
  } catch (err) {
    reportFailure(err);
    return;
  }
  // Asked here, after the file: the file chooser opens only within the click on the card, and
  // the folder dialog, had it come first, would have used that click up.
  if (!(await assicuraCartella())) return;
  const project = importedProject(data.project, data.documents);
  try {
    await projects.add(project);
    await putRecords(importRecords(data, project.id));
  } catch (err) {
    reportFailure(err);
    redraw();
    return;
  }
  toast(importedMessage(project.pendingDocs.length));
  open(project.id);
}

/**
 * Wires the two fixed cards and keeps the handler that opens a project.
 * @param {(id: string) => unknown} onOpen
 * @param {AbortSignal} [signal]
 */
export function initHome(onOpen, signal) {
  openHandler = onOpen;
  const input = /** @type {HTMLInputElement} */ (document.getElementById('import-input'));
  document
    .getElementById('card-new')
    ?.addEventListener('click', () => createProject().catch(reportFailure), { signal });
  // At once, within the click: the web view opens a file chooser only for a user's gesture.
  document.getElementById('card-import')?.addEventListener('click', () => input.click(), { signal });
  input.addEventListener(
    'change',
    () => {
      const file = input.files?.[0];
      input.value = ''; // choosing the same file again is a new import
      if (file) importProject(file).catch(reportFailure);
    },
    { signal },
  );
}

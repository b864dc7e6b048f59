// The two screens, and opening and leaving a project.

import { projects, documents, lastProjectId } from '../store.js';
import { renderHome } from '../home.js';
import { reportFailure } from '../ui/toast.js';
import { APP_TITLE, TITLE_SUFFIX } from '../constants.js';
import { applyRatio } from './workarea.js';
import { closeDoc, openDoc, renderDocs, showNoDoc } from './docs.js';
import { leaveRecognition } from './recognition.js';
import { clearBoard, renderBoard } from './render.js';
import { state, stillOpen, $ } from './state.js';

/**
 * Shows one screen and hides the other.
 * @param {'home'|'work'} screen
 */
export function show(screen) {
  const work = screen === 'work';
  $('home').hidden = work;
  $('work').hidden = !work;
  if (work) {
    document.title = $('project-name').textContent + TITLE_SUFFIX;
    // The panes can be measured only while the work screen is visible.
    applyRatio(state.splitRatio);
  } else {
    document.title = APP_TITLE;
  }
}

/**
 * Opens a project on the work screen. A project that no longer exists is forgotten and home is
 * shown; one that cannot be read is reported and home is shown, the remembered id unchanged.
 * @param {string} id
 * @returns {Promise<void>}
 */
export async function openProject(id) {
  let project;
  try {
    project = await projects.get(id);
  } catch (err) {
    reportFailure(err);
    await showHome();
    return;
  }
  if (!project) {
    lastProjectId.set(null);
    goHome();
    return;
  }

  state.current = project;
  lastProjectId.set(project.id);
  $('project-name').textContent = project.name;
  state.splitRatio = typeof project.splitRatio === 'number' ? project.splitRatio : 0.5;
  show('work');

  // The previous project's PDF must not stay.
  await closeDoc();
  showNoDoc();
  await renderDocs();
  await renderBoard();

  const docs = await documents.listByProject(project.id);
  if (!stillOpen(project) || docs.length === 0) return;
  const first = docs.reduce((a, b) => (b.addedAt < a.addedAt ? b : a));
  await openDoc(first.id);
}

/**
 * Leaves the open project and shows home. Nothing is written here: what the store holds is
 * written by its own timer.
 * @returns {Promise<void>}
 */
export async function goHome() {
  lastProjectId.set(null);
  await showHome();
}

/**
 * Shows home with no project open, leaving the remembered project as it is.
 * @returns {Promise<void>}
 */
export async function showHome() {
  state.current = null;
  // A recognition under way stops with its project, and writes nothing more.
  leaveRecognition();
  // Frees the PDF's memory and the engine's worker.
  await closeDoc();
  clearBoard();
  showNoDoc();
  $('project-name').textContent = 'Progetto senza nome';
  show('home');
  renderHome().catch(reportFailure);
}

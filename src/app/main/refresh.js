// The two things every board change ends with: the derived views redone, and the project
// record saved (its updatedAt moves). No undo here, so the undo module can use them too.

import { projects } from '../store.js';
import { refreshOverview } from './overview.js';
import { rerunSearch } from './search.js';
import { refreshReviewMarks, reviewMarksShown } from './reviewmarks.js';
import { refreshCoverage } from './coverage.js';
import { state } from './state.js';

/**
 * Refreshes what is derived from the board: the overview labels and the PDF's marks (batched
 * to the next frame) and, when the search field holds text, the search, without moving the view. Cheap: call it
 * after every change; a derived view that lies costs more.
 */
export function boardChanged() {
  refreshOverview();
  rerunSearch();
  if (reviewMarksShown()) refreshReviewMarks();
  refreshCoverage();
}

/**
 * Saves the open project's record through the store: updatedAt becomes now, written after the
 * store's quiet period. Only the id is passed, so no field the store holds is overwritten by an
 * older copy. Nothing without an open project.
 * @returns {Promise<void>}
 */
export async function saveProjectRecord() {
  const project = state.current;
  if (!project) return;
  await projects.put({ id: project.id });
}

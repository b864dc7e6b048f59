// The review marks outside study mode: a small dot on each graded node, coloured by its box.
// Off by default; the choice is kept for every project.

import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import { boxOf, MAX_BOX } from '../review.js';
import { now } from './clock.js';
import { state } from './state.js';

const MARKS_KEY = 'tramelot.reviewMarks';

function stored() {
  try {
    return localStorage.getItem(MARKS_KEY) === 'true';
  } catch {
    return false;
  }
}

let shown = stored();

/** @returns {boolean} whether the marks are shown */
export const reviewMarksShown = () => shown;

/**
 * Draws the marks again from the nodes' review members, or takes them away when they are off
 * (and while a walk is on, which shows its own state).
 */
export function refreshReviewMarks() {
  const byBox = Array.from({ length: MAX_BOX }, () => []);
  if (shown && !state.studying) {
    const t = now();
    for (const record of nodeView.allRecords()) {
      const box = boxOf(record.review, t);
      if (box > 0) byBox[box - 1].push(record.id);
    }
  }
  byBox.forEach((ids, i) => nodeMarks.markClass(`review-box-${i + 1}`, ids));
}

/** Shows or hides the marks and keeps the choice. */
export function toggleReviewMarks() {
  shown = !shown;
  try {
    localStorage.setItem(MARKS_KEY, String(shown));
  } catch {
    // Not kept: it holds until the app closes.
  }
  refreshReviewMarks();
}

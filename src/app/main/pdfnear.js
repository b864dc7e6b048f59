// The pages of the open PDF that have an element, around the view: only they carry the find's
// hits and the board's marks, so that a word on every page of a long document, or a passage
// taken from each, costs a few layers rather than one per page. A page given an element later
// gets its layers then. Nothing here reads the layout.

import * as viewer from '../pdf/viewer.js';

/** Pages looked at on either side of the first in view, at most. */
const MAX_NEAR = 60;

/** @returns {number[]} the pages in the column's DOM around the view, in order */
export function nearPages() {
  const first = viewer.firstVisiblePage();
  if (!first) return [];
  let from = first;
  while (from > 1 && first - from < MAX_NEAR && viewer.pageElement(from - 1)) from--;
  const nums = [];
  for (let n = from; n <= first + MAX_NEAR && viewer.pageElement(n); n++) nums.push(n);
  return nums;
}

// The pages of the open PDF near the view: only they carry the find's hits and the board's marks,
// so that a word on every page of a long document, or a passage taken from each, costs a few
// layers rather than one per page. The others get theirs when the view comes near.

import * as viewer from '../pdf/viewer.js';
import { $ } from './state.js';

/** Pages below the first in view looked at, at most: a pane zoomed far out. */
const MAX_NEAR = 40;

/** @returns {number[]} from the page above the view to the one below it */
export function nearPages() {
  const first = viewer.firstVisiblePage();
  if (!first) return [];
  const bottom = $('pdf-scroll').getBoundingClientRect().bottom;
  const nums = [];
  for (let n = Math.max(1, first - 1); n <= first + MAX_NEAR; n++) {
    const el = viewer.pageElement(n);
    if (!el) {
      if (n > first) break;
      continue;
    }
    nums.push(n);
    if (el.getBoundingClientRect().top > bottom) break;
  }
  return nums;
}

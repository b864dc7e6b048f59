// The overview labels: what the board shows when zoomed out far enough to read it as a map.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as edgeView from '../canvas/edge.js';
import { clearOverview, initOverview, refresh } from '../canvas/overview.js';
import { state, $ } from './state.js';

/** Whether the labels are wired: the board may change before, and after teardown. */
let wired = false;
/** The view at the last refresh, to tell a change of the view from a change of the board. */
let seen = null;

/**
 * Redraws the overview labels at the next frame. The board calls this at every change of the
 * view and of the board alike. Every change of the view calls it at once, so a call that finds
 * the view as it was is a change of the board: only those make the labels be worked out again.
 */
export function refreshOverview() {
  if (!wired) return;
  const view = viewport.getViewport();
  const moved = !seen || view.panX !== seen.panX || view.panY !== seen.panY || view.zoom !== seen.zoom;
  seen = view;
  refresh(moved);
}

/**
 * Draws the labels from every node and edge on the board and the open project's groups, and
 * gives the board its redraw request; with no project open the labels go.
 * @param {AbortSignal} [signal]
 */
export function initOverviewLabels(signal) {
  initOverview($('board-labels'), $('board'), () =>
    state.current
      ? {
          nodes: nodeView.allRecords(),
          edges: edgeView.allRecords(),
          groups: state.projectGroups,
          recordOf: nodeView.getRecord,
        }
      : null,
  );
  wired = true;
  seen = null;
  signal?.addEventListener(
    'abort',
    () => {
      wired = false;
      clearOverview();
    },
    { once: true },
  );
}

// The overview labels: what the board shows when zoomed out far enough to read it as a map.

import * as nodeView from '../canvas/node.js';
import * as edgeView from '../canvas/edge.js';
import { clearOverview, initOverview, refresh } from '../canvas/overview.js';
import { later } from './seams.js';
import { state, $ } from './state.js';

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
  later.refreshOverview = refresh;
  signal?.addEventListener(
    'abort',
    () => {
      later.refreshOverview = null;
      clearOverview();
    },
    { once: true },
  );
}

// The board's double click that creates a note: a double click on the empty board (not on a
// node nor on the board's own controls) is reported with its point in world units.

import { toWorld } from './board.js';

/**
 * Reports a double click on the board that is not on a node (nor on the board's own controls)
 * with its point in world units; the caller decides what it means.
 * @param {HTMLElement} viewport
 * @param {(x: number, y: number, event: MouseEvent) => void} onBackgroundDblClick
 * @param {{signal?: AbortSignal}} [options]
 */
export function initBoardCreate(viewport, onBackgroundDblClick, { signal } = {}) {
  viewport.addEventListener(
    'dblclick',
    (e) => {
      const t = e.target instanceof Element ? e.target : null;
      if (!t || t.closest('.node, .board-toolbar, button, input, textarea, select, [contenteditable]')) return;
      const p = toWorld(e.clientX, e.clientY);
      onBackgroundDblClick(p.x, p.y, e);
    },
    { signal },
  );
}

// The cursor mode of the board: "edit" (click opens the editor, drag pans) or "select".

import { state, $ } from './state.js';

/**
 * Sets the cursor mode and shows it on the toolbar and the board.
 * @param {'edit'|'select'} mode
 */
export function setCursorMode(mode) {
  state.cursorMode = mode === 'select' ? 'select' : 'edit';
  const select = state.cursorMode === 'select';
  for (const [id, on] of [
    ['mode-edit', !select],
    ['mode-select', select],
  ]) {
    const button = $(id);
    button.classList.toggle('active', on);
    button.setAttribute('aria-pressed', String(on));
  }
  $('board').dataset.mode = state.cursorMode;
}

/**
 * Wires the two mode buttons of the floating toolbar and starts in edit mode.
 * @param {AbortSignal} [signal]
 */
export function initCursorMode(signal) {
  $('mode-edit').addEventListener('click', () => setCursorMode('edit'), { signal });
  $('mode-select').addEventListener('click', () => setCursorMode('select'), { signal });
  setCursorMode('edit');
}

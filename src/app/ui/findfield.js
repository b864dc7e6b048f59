// A find field with its count and its "↑" "↓" buttons, as the board and the PDF pane both have
// one: typing searches, Enter and Shift+Enter or the buttons step, Esc empties the field and
// leaves it. Each owner keeps what it finds and how its count reads.

/**
 * @typedef {{field: HTMLInputElement, count: HTMLElement, prev: HTMLButtonElement, next: HTMLButtonElement}} FindControls
 */

/**
 * Wires a find field and its step buttons.
 * @param {FindControls} controls
 * @param {object} handlers
 * @param {() => void} handlers.onInput at every change of the field's text
 * @param {(delta: number) => void} handlers.onStep +1 next, −1 previous
 * @param {() => void} handlers.onClear Esc: empty the field and what was found
 * @param {AbortSignal} [signal]
 */
export function wireFindField({ field, prev, next }, { onInput, onStep, onClear }, signal) {
  field.addEventListener('input', () => onInput(), { signal });
  field.addEventListener(
    'keydown',
    (e) => {
      // Every key typed here belongs to the field: Ctrl+Z undoes the text, not the board.
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        onStep(e.shiftKey ? -1 : 1);
      } else if (e.key === 'Escape') {
        e.preventDefault();
        onClear();
        field.blur();
      }
    },
    { signal },
  );
  next.addEventListener('click', () => onStep(1), { signal });
  prev.addEventListener('click', () => onStep(-1), { signal });
}

/**
 * Shows a count: its text, the empty-result look when something was looked for and nothing is
 * found, and both step buttons disabled exactly when there is nothing to step through.
 * @param {FindControls} controls
 * @param {string} text
 * @param {{found: number, empty: boolean}} state
 */
export function showFindCount({ count, prev, next }, text, { found, empty }) {
  count.textContent = text;
  count.classList.toggle('empty', empty);
  prev.disabled = found === 0;
  next.disabled = found === 0;
}

/** Brings the focus to a find field with its text selected. @param {HTMLInputElement} field */
export function focusFindField(field) {
  field.focus();
  field.select();
}

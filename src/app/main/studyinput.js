// The board's input during a walk: read-only. Presses on the board never reach the node, edge,
// group and board handlers (no moving, editing, connecting, selecting, menus); a drag pans, a
// click reveals; the wheel still pans and zooms, and the toolbar and the walk's bar work as
// buttons. The walk's keys are fixed, like Enter and Esc inside a text field.

import * as viewport from '../canvas/board.js';
import { menuOpen } from '../ui/contextmenu.js';
import { isTyping } from '../ui/typing.js';

/** Movement under which a press and release is a click, not a pan (screen px). */
const CLICK_SLOP = 4;

/**
 * @typedef {object} WalkInput
 * @property {() => void} onReveal
 * @property {(known: boolean) => void} onGrade
 * @property {() => void} onBack
 * @property {() => void} onLeave
 * @property {AbortSignal} signal ends the guard
 */

/** @param {KeyboardEvent} e @returns {(() => void)|null} */
function keyAction(e, input) {
  if (e.ctrlKey || e.metaKey || e.altKey) return null;
  if (e.key === ' ') return input.onReveal;
  if (e.code === 'Digit1' || e.code === 'Numpad1' || e.key === '1') return () => input.onGrade(true);
  if (e.code === 'Digit2' || e.code === 'Numpad2' || e.key === '2') return () => input.onGrade(false);
  if (e.key === 'Backspace') return input.onBack;
  if (e.key === 'Escape') return input.onLeave;
  return null;
}

/**
 * Makes the board read-only until the signal aborts, and routes the walk's keys and clicks.
 * @param {HTMLElement} board the board viewport
 * @param {WalkInput} input
 */
export function guardBoard(board, input) {
  const { signal } = input;
  const opts = { capture: true, signal };
  // Presses on these stay theirs: the zoom and help buttons, the walk's own bar.
  const own = (target) => target instanceof Element && target.closest('.board-toolbar, .review-grade') !== null;
  const onBoard = (e) => e.target instanceof Node && board.contains(e.target) && !own(e.target);

  /** @type {{id: number, x: number, y: number, panX: number, panY: number, moved: boolean}|null} */
  let press = null;

  window.addEventListener(
    'pointerdown',
    (e) => {
      if (!onBoard(e)) return;
      e.stopPropagation();
      e.preventDefault();
      if (e.button !== 0 || press) return;
      const { panX, panY } = viewport.getViewport();
      press = { id: e.pointerId, x: e.clientX, y: e.clientY, panX, panY, moved: false };
      try {
        board.setPointerCapture(e.pointerId);
      } catch {
        // Without capture, moves outside the board do not arrive: the pan just stops there.
      }
    },
    opts,
  );
  window.addEventListener(
    'pointermove',
    (e) => {
      if (!press || e.pointerId !== press.id) return;
      const dx = e.clientX - press.x;
      const dy = e.clientY - press.y;
      if (!press.moved && Math.hypot(dx, dy) < CLICK_SLOP) return;
      press.moved = true;
      viewport.setViewport({ panX: press.panX + dx, panY: press.panY + dy });
    },
    opts,
  );
  const end = (e) => {
    if (!press || e.pointerId !== press.id) return;
    const click = !press.moved && e.type === 'pointerup';
    press = null;
    if (click) input.onReveal();
  };
  for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, end, opts);
  // What the board would do with these (menus, editing, a new note, opening a group) is off.
  for (const type of ['click', 'dblclick', 'contextmenu', 'dragstart', 'drop']) {
    window.addEventListener(
      type,
      (e) => {
        if (!onBoard(e)) return;
        e.stopPropagation();
        e.preventDefault();
      },
      opts,
    );
  }
  // A paste would put nodes on the board: not while it is read-only.
  window.addEventListener(
    'paste',
    (e) => {
      if (isTyping(e.target)) return;
      e.stopPropagation();
      e.preventDefault();
    },
    opts,
  );
  window.addEventListener(
    'keydown',
    (e) => {
      if (isTyping(e.target) || menuOpen() || document.querySelector('dialog[open]')) return;
      const action = keyAction(e, input);
      if (!action) return;
      e.preventDefault();
      e.stopPropagation();
      if (!e.repeat || e.key === 'Backspace') action();
    },
    opts,
  );
}

// The popover that opens a walk: the whole scope or only what is due today, with their counts.

import { closeMenu, openPopover } from '../ui/contextmenu.js';

/**
 * Offers "Tutto" and "Solo da ripassare oggi" (the default when some nodes are due; not offered
 * when none is) at a point of the window.
 * @param {number} x
 * @param {number} y
 * @param {{all: number, due: number}} counts
 * @param {(onlyDue: boolean) => void} onPick
 * @returns {HTMLElement}
 */
export function pickScope(x, y, { all, due }, onPick) {
  const panel = document.createElement('div');
  panel.className = 'menu review-pick';
  panel.setAttribute('role', 'menu');
  const item = (label, count, onlyDue) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'menu-item';
    b.setAttribute('role', 'menuitem');
    b.dataset.scope = onlyDue ? 'due' : 'all';
    const name = document.createElement('span');
    name.textContent = label;
    const n = document.createElement('span');
    n.className = 'review-count';
    n.textContent = String(count);
    b.append(name, n);
    b.disabled = count === 0;
    b.addEventListener('click', () => {
      closeMenu();
      onPick(onlyDue);
    });
    panel.append(b);
    return b;
  };
  const everything = item('Tutto', all, false);
  const today = item('Solo da ripassare oggi', due, true);
  panel.addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    e.preventDefault();
    const other = document.activeElement === everything ? today : everything;
    if (!other.disabled) other.focus();
  });
  openPopover(x, y, panel);
  (due > 0 ? today : everything).focus();
  return panel;
}

// The popover: one floating panel at a time (menus, the inspector), closed by a press outside
// it, by Escape, by running one of its items or by opening the next one.

const MARGIN = 8;

/** @type {HTMLElement|null} */
let openPanel = null;
let rulesInstalled = false;

/**
 * Where a panel opened at (x, y) goes: shifted back inside the window with a margin on every
 * side, never flipped; a panel larger than the window sticks to the left or top margin.
 * @returns {{left: number, top: number}}
 */
export function placePopover(x, y, width, height, winWidth, winHeight) {
  return {
    left: Math.max(MARGIN, Math.min(x, winWidth - width - MARGIN)),
    top: Math.max(MARGIN, Math.min(y, winHeight - height - MARGIN)),
  };
}

// Installed once for the whole run: per opening they would pile up.
function installClosingRules() {
  if (rulesInstalled) return;
  rulesInstalled = true;
  // Capture phase, so the popover is gone before the press acts; the press itself goes on
  // (a right press on another node closes this menu and opens that node's).
  window.addEventListener(
    'pointerdown',
    (e) => {
      if (openPanel && !openPanel.contains(/** @type {Node} */ (e.target))) closeMenu();
    },
    true,
  );
  // This Escape belongs to the popover alone: it must not also end a board mode.
  window.addEventListener(
    'keydown',
    (e) => {
      if (openPanel && e.key === 'Escape') {
        e.preventDefault();
        e.stopImmediatePropagation();
        closeMenu();
      }
    },
    true,
  );
}

/**
 * Closes any open popover and shows the panel at a point of the window.
 * @param {number} x
 * @param {number} y
 * @param {HTMLElement} panel
 * @returns {HTMLElement} the panel
 */
export function openPopover(x, y, panel) {
  closeMenu();
  installClosingRules();
  panel.classList.add('popover');
  panel.style.left = '0px';
  panel.style.top = '0px';
  document.body.append(panel);
  const rect = panel.getBoundingClientRect();
  const { left, top } = placePopover(x, y, rect.width, rect.height, window.innerWidth, window.innerHeight);
  panel.style.left = `${left}px`;
  panel.style.top = `${top}px`;
  openPanel = panel;
  return panel;
}

/** Removes the open popover, if any. */
export function closeMenu() {
  const panel = openPanel;
  openPanel = null;
  panel?.remove();
}

/** @returns {boolean} whether a popover is open */
export function menuOpen() {
  return openPanel !== null;
}

/**
 * @typedef {{label: string, action: () => void, danger?: boolean, checked?: boolean}} MenuAction
 *   `checked`: the item is a switch, shown on or off
 * @typedef {MenuAction | 'sep'} MenuItem
 */

/**
 * Builds a menu from the items, opens it at the point and focuses its first action item.
 * @param {number} x
 * @param {number} y
 * @param {MenuItem[]} items
 * @returns {HTMLElement} the menu panel
 */
export function showMenu(x, y, items) {
  const panel = document.createElement('div');
  panel.className = 'menu';
  panel.setAttribute('role', 'menu');
  for (const item of items) {
    if (item === 'sep') {
      const rule = document.createElement('div');
      rule.className = 'menu-sep';
      rule.setAttribute('role', 'separator');
      panel.append(rule);
      continue;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = item.danger ? 'menu-item danger' : 'menu-item';
    button.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemcheckbox');
    if (item.checked !== undefined) {
      button.setAttribute('aria-checked', String(item.checked));
      button.classList.add('switch');
    }
    button.textContent = item.label;
    // Close first: the menu must never stay open behind the action's own dialog or popover.
    button.addEventListener('click', () => {
      closeMenu();
      item.action();
    });
    panel.append(button);
  }
  panel.addEventListener('keydown', (e) => moveFocus(panel, e));
  openPopover(x, y, panel);
  /** @type {HTMLElement|null} */ (panel.querySelector('.menu-item'))?.focus();
  return panel;
}

// Up and down arrows walk the items, wrapping around.
function moveFocus(panel, e) {
  if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
  const items = [...panel.querySelectorAll('.menu-item')];
  if (items.length === 0) return;
  e.preventDefault();
  const at = items.indexOf(document.activeElement);
  const down = e.key === 'ArrowDown';
  const next = at < 0 ? (down ? 0 : items.length - 1) : (at + (down ? 1 : -1) + items.length) % items.length;
  items[next].focus();
}

// The help dialog and the plain keys that need no modifier: ? and F1 for the help, v and e for
// the cursor mode.

import { closeMenu } from '../ui/contextmenu.js';
import { isTyping } from '../ui/typing.js';
import { reportFailure } from '../ui/toast.js';
import { commandList, prettify } from '../keymap.js';
import { HELP_SECTIONS, helpKeyText } from './helpcontent.js';
import { setCursorMode } from './mode.js';
import { $, workVisible } from './state.js';

/** @returns {boolean} whether a modal dialog other than the help is open (a prompt, the shortcuts) */
function otherDialogOpen() {
  return [...document.querySelectorAll('dialog[open]')].some((d) => d.id !== 'help');
}

/** Fills the sections, with the keys assigned now. */
function buildSections() {
  const holder = $('help-sections');
  holder.replaceChildren();
  const keys = new Map(commandList().map((c) => [c.id, c.key]));
  for (const [title, rows] of HELP_SECTIONS) {
    const section = document.createElement('section');
    const heading = document.createElement('h3');
    heading.className = 'help-section-title';
    heading.textContent = title;
    const list = document.createElement('div');
    list.className = 'help-rows';
    for (const entry of rows) {
      const row = document.createElement('div');
      row.className = 'help-row';
      const chip = document.createElement('kbd');
      chip.className = 'help-key';
      chip.textContent = helpKeyText(entry, keys, prettify);
      const text = document.createElement('span');
      text.className = 'help-desc';
      text.textContent = entry[1];
      row.append(chip, text);
      list.append(row);
    }
    section.append(heading, list);
    holder.append(section);
  }
}

/** Opens the help dialog when closed, closes it when open. */
export function toggleHelp() {
  const dialog = /** @type {HTMLDialogElement} */ ($('help'));
  if (dialog.open) {
    dialog.close();
  } else {
    closeMenu();
    // The keys may have been reassigned since it was last shown.
    buildSections();
    dialog.showModal();
  }
}

function onKey(e) {
  if (e.defaultPrevented || isTyping(e.target)) return;
  const helpKey = e.key === 'F1' || (e.key === '?' && !e.ctrlKey && !e.metaKey);
  if (helpKey) {
    // A prompt or the shortcut editor on top keeps its own keys.
    if (otherDialogOpen()) return;
    e.preventDefault();
    toggleHelp();
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  if ((e.key === 'v' || e.key === 'e') && workVisible() && !document.querySelector('dialog[open]')) {
    e.preventDefault();
    setCursorMode(e.key === 'v' ? 'select' : 'edit');
  }
}

/**
 * Wires the help dialog, its openers and its keys, and the support link.
 * @param {AbortSignal} [signal]
 */
export function initHelp(signal) {
  const dialog = /** @type {HTMLDialogElement} */ ($('help'));
  buildSections();
  $('help-btn').addEventListener('click', toggleHelp, { signal });
  $('help-close').addEventListener('click', () => dialog.close(), { signal });
  // A click on the dimmed backdrop reaches the dialog itself, outside its box.
  dialog.addEventListener(
    'click',
    (e) => {
      if (e.target !== dialog) return;
      const r = dialog.getBoundingClientRect();
      const inside = e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom;
      if (!inside) dialog.close();
    },
    { signal },
  );
  document.addEventListener('keydown', onKey, { signal });

  const link = /** @type {HTMLAnchorElement} */ ($('support-link'));
  link.addEventListener(
    'click',
    (e) => {
      const opener = globalThis.tramelotHost?.opener;
      if (typeof opener?.openUrl !== 'function') return; // no host: the link opens normally
      e.preventDefault();
      Promise.resolve()
        .then(() => opener.openUrl(link.href))
        .catch((err) => reportFailure(err, `Impossibile aprire il collegamento: ${link.href}`));
    },
    { signal },
  );
}

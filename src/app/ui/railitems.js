// The documents rail's items: one per PDF of the open project, with its name, its page count and
// a remove button; the item of the document the pane shows is marked active.

import { iconSvg } from './icons.js';
import { formatDate } from '../home/format.js';

/**
 * A document's rail item. A click or Enter/Space on the item opens the document; the bin asks to
 * remove it and does not open it.
 * @param {{id: string, name: string, pageCount: number, addedAt: number}} doc a document record
 * @param {{onOpen: (id: string) => void, onRemove: (id: string, name: string) => void}} actions
 * @returns {HTMLLIElement}
 */
export function docItem(doc, { onOpen, onRemove }) {
  const item = document.createElement('li');
  item.className = 'doc-item';
  item.dataset.id = doc.id;
  item.title = `${doc.name} — aggiunto il ${formatDate(doc.addedAt)}`;
  item.tabIndex = 0;
  item.setAttribute('role', 'button');
  const name = document.createElement('span');
  name.className = 'doc-name';
  name.textContent = doc.name;
  const pages = document.createElement('span');
  pages.className = 'doc-pages';
  pages.textContent = `${doc.pageCount} pp.`;
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'doc-remove';
  remove.title = 'Rimuovi PDF';
  remove.setAttribute('aria-label', 'Rimuovi PDF');
  remove.innerHTML = iconSvg('bin');
  remove.addEventListener('click', (e) => {
    e.stopPropagation();
    onRemove(doc.id, doc.name);
  });
  item.addEventListener('click', () => onOpen(doc.id));
  item.addEventListener('keydown', (e) => {
    if (e.target !== item || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    onOpen(doc.id);
  });
  item.append(name, pages, remove);
  return item;
}

/**
 * Marks the item of a document active and every other inactive.
 * @param {HTMLElement} list the rail's list
 * @param {string|null} id
 */
export function markActive(list, id) {
  for (const item of list.children) {
    /** @type {HTMLElement} */ (item).classList.toggle('active', /** @type {HTMLElement} */ (item).dataset.id === id);
  }
}

// Which file of how many is being imported: a line above the rail's list and a fill on the
// "+ PDF" button, so the window never looks frozen during a long import, whichever panels are
// collapsed.

const LINE_ID = 'rail-progress';

/**
 * Shows the import's progress, or removes it.
 * @param {HTMLElement} button the "+ PDF" button
 * @param {HTMLElement} list the rail's list, which the line goes above
 * @param {{index: number, count: number, name: string}|null} at null when done
 */
export function showImportProgress(button, list, at) {
  let line = document.getElementById(LINE_ID);
  if (!at) {
    line?.remove();
    button.classList.remove('importing');
    button.removeAttribute('aria-busy');
    button.style.removeProperty('--import-progress');
    button.removeAttribute('title');
    return;
  }
  if (!line) {
    line = document.createElement('p');
    line.id = LINE_ID;
    line.className = 'rail-progress';
    line.setAttribute('role', 'status');
    const count = document.createElement('span');
    count.className = 'rail-progress-count';
    const name = document.createElement('span');
    name.className = 'rail-progress-name';
    line.append(count, name);
    list.before(line);
  }
  const text = `Importazione ${at.index} di ${at.count}`;
  line.firstChild.textContent = text;
  line.lastChild.textContent = at.name;
  button.classList.add('importing');
  button.setAttribute('aria-busy', 'true');
  button.style.setProperty('--import-progress', `${((at.index - 1) / at.count) * 100}%`);
  button.title = `${text}: ${at.name}`;
}

// Short notices in the bottom-right corner. They never block and leave by themselves.

const LIFETIME_MS = { info: 2600, error: 5000 };
/** Length of the exit; the notice is removed by a timer, since an animation end is not
 *  delivered while the window is hidden and notices would pile up. */
export const TOAST_EXIT_MS = 300;

let column = null;

function ensureColumn() {
  if (!column) {
    column = document.createElement('div');
    column.className = 'toast-column';
    document.body.append(column);
  }
  return column;
}

/**
 * Shows a notice at the bottom of the toast column.
 * @param {string} message shown as plain text
 * @param {'info'|'error'} [kind]
 */
export function toast(message, kind = 'info') {
  const isError = kind === 'error';
  const el = document.createElement('div');
  el.className = isError ? 'toast error' : 'toast';
  el.setAttribute('role', isError ? 'alert' : 'status');
  el.textContent = String(message);
  ensureColumn().append(el);
  setTimeout(() => {
    el.classList.add('leaving');
    setTimeout(() => el.remove(), TOAST_EXIT_MS);
  }, isError ? LIFETIME_MS.error : LIFETIME_MS.info);
}

// Short notices in the bottom-right corner. They never block and leave by themselves.

const LIFETIME_MS = { info: 2600, error: 5000 };
/** Length of the exit; the notice is removed by a timer, since an animation end is not
 *  delivered while the window is hidden and notices would pile up. */
export const TOAST_EXIT_MS = 300;

let column = null;
/** Notices waiting for a cover to leave (the splash), or null when notices show at once. */
let held = null;

function ensureColumn() {
  if (!column) {
    column = document.createElement('div');
    column.className = 'toast-column';
    document.body.append(column);
  }
  return column;
}

function showNow(message, kind) {
  const isError = kind === 'error';
  const el = document.createElement('div');
  el.className = isError ? 'toast error' : 'toast';
  el.setAttribute('role', isError ? 'alert' : 'status');
  el.textContent = String(message);
  ensureColumn().append(el);
  setTimeout(
    () => {
      el.classList.add('leaving');
      setTimeout(() => el.remove(), TOAST_EXIT_MS);
    },
    isError ? LIFETIME_MS.error : LIFETIME_MS.info,
  );
}

/**
 * Shows a notice at the bottom of the toast column.
 * @param {string} message shown as plain text
 * @param {'info'|'error'} [kind]
 */
export function toast(message, kind = 'info') {
  if (held) held.push([message, kind]);
  else showNow(message, kind);
}

/**
 * A notice that stays while a long task runs: `say` changes its text, `close` lets it leave.
 * @param {string} message
 * @returns {{say: (message: string) => void, close: () => void}}
 */
export function lastingToast(message) {
  const el = document.createElement('div');
  el.className = 'toast';
  el.setAttribute('role', 'status');
  el.textContent = message;
  ensureColumn().append(el);
  return {
    say: (text) => {
      el.textContent = text;
    },
    close: () => {
      el.classList.add('leaving');
      setTimeout(() => el.remove(), TOAST_EXIT_MS);
    },
  };
}

/**
 * Holds every notice until the returned function is called, which shows them in order with
 * their lifetimes starting then. While the splash covers the window a notice would sit under
 * it and be gone before anyone could read it.
 * @returns {() => void} releases the held notices; calling it again does nothing
 */
export function holdToasts() {
  held ??= [];
  return () => {
    const waiting = held ?? [];
    held = null;
    for (const [message, kind] of waiting) showNow(message, kind);
  };
}

/**
 * The one place where a failure meant for the user is shown: the details go to the console and
 * the message to an error toast.
 * @param {unknown} err an Error (its message is shown) or a text
 * @param {string} [text] shown instead of the failure's own message, which says what failed in
 *   the program's words rather than the user's
 */
export function reportFailure(err, text) {
  console.error(err);
  toast(text ?? messageOf(err), 'error');
}

/**
 * @param {unknown} err
 * @returns {string} the message a failure carries: an Error's message, or the value as text
 */
export function messageOf(err) {
  return err instanceof Error ? err.message : String(err);
}

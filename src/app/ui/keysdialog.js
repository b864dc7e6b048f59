// The shortcut editor: the command table as rows, each key reassigned by pressing the new one.
// It shows the keymap's own table (passed in), so what it lists is what the keys do.

/**
 * @typedef {object} KeymapApi
 * @property {() => {id: string, label: string, key: string|null, isDefault: boolean}[]} commandList
 * @property {(id: string, sig: string|null, force?: boolean) => {id: string, label: string}|null} rebind
 * @property {() => void} resetAll
 * @property {(id: string) => void} resetOne
 * @property {(sig: string|null) => string} prettify
 * @property {(e: KeyboardEvent) => string|null} signature
 */

/** @type {{dialog: HTMLDialogElement, stop: () => void}|null} */
let open = null;

/** The text of the question when a key is already taken. */
export function conflictQuestion(keyShown, otherLabel, thisLabel) {
  return `${keyShown} è già di "${otherLabel}".\nAssegnarlo a "${thisLabel}" e toglierlo all'altro?`;
}

/** @returns {boolean} whether the editor is on screen */
export function keysDialogOpen() {
  return Boolean(open);
}

/**
 * Opens the editor; one at a time (an open one is closed first).
 * @param {KeymapApi} keymap
 * @param {{confirm?: (text: string) => boolean}} [options] the platform's confirmation box
 */
export function openKeysDialog(keymap, { confirm = (text) => window.confirm(text) } = {}) {
  closeKeysDialog();

  const dialog = document.createElement('dialog');
  dialog.className = 'prompt keys-dialog';
  const title = document.createElement('h2');
  title.className = 'prompt-title';
  title.id = 'keys-dialog-title';
  title.textContent = 'Scorciatoie da tastiera';
  dialog.setAttribute('aria-labelledby', title.id);
  const hint = document.createElement('p');
  hint.className = 'prompt-message';
  hint.textContent = 'Clicca su una combinazione e premi i tasti nuovi. Esc annulla.';
  const rows = document.createElement('div');
  rows.className = 'keys-rows';
  const note = document.createElement('p');
  note.className = 'keys-note';
  note.textContent = 'Invio ed Esc mentre si scrive dentro una casella non sono riassegnabili: servono a uscirne.';
  const actions = document.createElement('div');
  actions.className = 'prompt-actions';
  const resetAll = button('btn ghost', 'Ripristina i predefiniti');
  const close = button('btn primary', 'Chiudi');
  actions.append(resetAll, close);
  dialog.append(title, hint, rows, note, actions);

  /** @type {{id: string, ac: AbortController}|null} */
  let listening = null;

  function stopListening() {
    if (!listening) return;
    listening.ac.abort();
    listening = null;
    draw();
  }

  function listen(id, keyButton) {
    stopListening();
    const ac = new AbortController();
    listening = { id, ac };
    draw();
    window.addEventListener(
      'keydown',
      (e) => {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (e.key === 'Escape') return stopListening();
        if (e.key === 'Backspace' || e.key === 'Delete') {
          keymap.rebind(id, null);
          return stopListening();
        }
        const sig = keymap.signature(e);
        if (!sig) return; // a modifier alone: wait for the real key
        const other = keymap.rebind(id, sig);
        if (!other) return stopListening();
        const label = labelOf(id);
        // The button stops listening before the question, so the answer's keys stay in the box.
        stopListening();
        if (confirm(conflictQuestion(keymap.prettify(sig), other.label, label))) {
          keymap.rebind(id, sig, true);
          draw();
        }
      },
      { capture: true, signal: ac.signal },
    );
    // Any press ends the listening, or the next key would land here by mistake. The press on
    // this very button arrives after this listener is in place only for later clicks.
    window.addEventListener(
      'pointerdown',
      (e) => {
        if (e.target === keyButton) return;
        stopListening();
      },
      { capture: true, signal: ac.signal },
    );
  }

  const labelOf = (id) => keymap.commandList().find((c) => c.id === id)?.label ?? id;

  /** @type {Map<string, {key: HTMLButtonElement, reset: HTMLButtonElement}>} the rows' buttons */
  const controls = new Map();

  /** One row per command, made once: the rows are only written again, never replaced. */
  function build() {
    rows.replaceChildren(
      ...keymap.commandList().map((c) => {
        const row = document.createElement('div');
        row.className = 'keys-row';
        row.dataset.command = c.id;
        const label = document.createElement('span');
        label.className = 'keys-label';
        label.textContent = c.label;
        const key = button('keys-key', '');
        key.title = 'Clicca e premi la nuova combinazione';
        key.addEventListener('click', () => listen(c.id, key));
        const reset = button('btn icon keys-reset', '↺');
        reset.title = 'Torna al predefinito';
        reset.setAttribute('aria-label', 'Torna al predefinito');
        reset.addEventListener('click', () => {
          stopListening();
          keymap.resetOne(c.id);
          draw();
        });
        row.append(label, key, reset);
        controls.set(c.id, { key, reset });
        return row;
      }),
    );
  }

  /**
   * Writes every row's key and reset button, and the listening mark, into the rows in place. A
   * press that stops a listening redraws the rows before its click lands: rows made anew would
   * take the button under the pointer away, and the click with it.
   */
  function draw() {
    for (const c of keymap.commandList()) {
      const row = controls.get(c.id);
      if (!row) continue;
      const on = listening?.id === c.id;
      const text = on ? 'premi…' : keymap.prettify(c.key);
      if (row.key.textContent !== text) row.key.textContent = text;
      row.key.classList.toggle('listening', on);
      row.reset.disabled = c.isDefault;
    }
  }

  resetAll.addEventListener('click', () => {
    stopListening();
    keymap.resetAll();
    draw();
  });
  close.addEventListener('click', () => closeKeysDialog());
  // Closed by its own means (the platform's Esc) too: the reference goes in every case.
  dialog.addEventListener('close', () => {
    stopListening();
    dialog.remove();
    if (open?.dialog === dialog) open = null;
  });

  build();
  draw();
  document.body.append(dialog);
  open = { dialog, stop: stopListening };
  dialog.showModal();
  close.focus();
}

/** Closes the editor when it is open. */
export function closeKeysDialog() {
  if (!open) return;
  const { dialog, stop } = open;
  open = null;
  stop();
  if (dialog.open) dialog.close();
  dialog.remove();
}

function button(className, text) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = className;
  b.textContent = text;
  return b;
}

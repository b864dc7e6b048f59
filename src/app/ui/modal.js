// The two prompts of the interface: ask for a text, ask for a confirmation. The platform's own
// boxes are never used: they ignore the theme and block the interface thread.

/**
 * Builds and opens one modal dialog; resolves once, with the first exit taken.
 * Confirm comes from the form's submission, which always arrives; the dialog's close and
 * cancel notices serve only to catch Escape.
 * @param {object} o
 * @param {string} o.title
 * @param {string} [o.message]
 * @param {string} [o.initial] present only for a text prompt
 * @param {string} o.confirmLabel
 * @param {boolean} o.destructive
 * @param {(input: HTMLInputElement|null) => any} o.onConfirm
 * @param {any} o.cancelValue
 * @param {{label: string, value: any}} [o.other] a second answer in the place of "Annulla";
 *   Escape still cancels
 * @param {{label: string, value: any}[]} [o.more] further answers, between it and the default
 */
function openPrompt({ title, message, initial, confirmLabel, destructive, onConfirm, cancelValue, other, more = [] }) {
  return new Promise((resolve) => {
    const dialog = document.createElement('dialog');
    dialog.className = 'prompt';
    const form = document.createElement('form');
    form.noValidate = true;

    const heading = document.createElement('h2');
    heading.className = 'prompt-title';
    heading.id = `prompt-title-${Math.random().toString(36).slice(2)}`;
    heading.textContent = title;
    dialog.setAttribute('aria-labelledby', heading.id);
    form.append(heading);

    if (message !== undefined) {
      const text = document.createElement('p');
      text.className = 'prompt-message';
      text.textContent = message;
      form.append(text);
    }

    /** @type {HTMLInputElement|null} */
    let input = null;
    if (initial !== undefined) {
      input = document.createElement('input');
      input.type = 'text';
      input.className = 'prompt-field';
      input.autocomplete = 'off';
      input.value = initial;
      input.setAttribute('aria-label', title);
      form.append(input);
    }

    const actions = document.createElement('div');
    actions.className = 'prompt-actions';
    const cancel = document.createElement('button');
    cancel.type = 'button'; // not a submit: Enter in the field always confirms
    cancel.className = 'btn ghost';
    cancel.textContent = other ? other.label : 'Annulla';
    const confirm = document.createElement('button');
    confirm.type = 'submit';
    confirm.className = destructive ? 'btn danger' : 'btn primary';
    confirm.textContent = confirmLabel;
    const extra = more.map(({ label, value }) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'btn ghost';
      button.textContent = label;
      button.addEventListener('click', () => finish(value));
      return button;
    });
    actions.append(cancel, ...extra, confirm);
    form.append(actions);
    dialog.append(form);

    let done = false;
    const finish = (value) => {
      if (done) return;
      done = true;
      if (dialog.open) dialog.close();
      dialog.remove();
      resolve(value);
    };
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      finish(onConfirm(input));
    });
    cancel.addEventListener('click', () => finish(other ? other.value : cancelValue));
    dialog.addEventListener('cancel', () => finish(cancelValue));
    dialog.addEventListener('close', () => finish(cancelValue));

    document.body.append(dialog);
    dialog.showModal();
    if (input) {
      input.focus();
      input.select();
    } else if (other) {
      confirm.focus(); // a choice between two safe answers starts on the default one
    } else {
      // On a destructive question an Enter pressed without thinking must not confirm.
      cancel.focus();
    }
  });
}

/**
 * Asks for one line of text.
 * @param {string} title
 * @param {string} [initial] shown selected, so typing replaces it
 * @param {string} [confirmLabel]
 * @returns {Promise<string|null>} the trimmed text, or null when cancelled or blank
 */
export function askText(title, initial = '', confirmLabel = 'Salva') {
  return openPrompt({
    title,
    initial: String(initial ?? ''),
    confirmLabel,
    destructive: false,
    onConfirm: (input) => input.value.trim() || null,
    cancelValue: null,
  });
}

/**
 * Asks to confirm a destructive action; the focus starts on "Annulla".
 * @param {string} title
 * @param {string} message
 * @param {string} [confirmLabel]
 * @returns {Promise<boolean>} true only when confirmed
 */
export function askConfirm(title, message, confirmLabel = 'Elimina') {
  return openPrompt({
    title,
    message,
    confirmLabel,
    destructive: true,
    onConfirm: () => true,
    cancelValue: false,
  });
}

/**
 * Asks to choose between two answers, the first the default (a primary button, focused).
 * @param {string} title
 * @param {string} message
 * @param {string} firstLabel
 * @param {string} secondLabel
 * @returns {Promise<'first'|'second'|null>} null when dismissed with Escape
 */
export function askChoice(title, message, firstLabel, secondLabel) {
  return openPrompt({
    title,
    message,
    confirmLabel: firstLabel,
    destructive: false,
    onConfirm: () => 'first',
    cancelValue: null,
    other: { label: secondLabel, value: 'second' },
  });
}

/**
 * Asks to choose one of several answers, the default a primary button, focused, last in the row.
 * @param {string} title
 * @param {string} message
 * @param {string} defaultLabel
 * @param {string[]} otherLabels at least one, shown in this order before the default
 * @returns {Promise<string|null>} the label chosen; null when dismissed with Escape
 */
export function askAmong(title, message, defaultLabel, otherLabels) {
  const [first, ...rest] = otherLabels;
  return openPrompt({
    title,
    message,
    confirmLabel: defaultLabel,
    destructive: false,
    onConfirm: () => defaultLabel,
    cancelValue: null,
    other: { label: first, value: first },
    more: rest.map((label) => ({ label, value: label })),
  });
}

// The four kinds of control of the inspector: a row of colour swatches, a segmented row, a
// toggle and a command row. Each shows the current value as it was when it was built, marks
// the clicked item itself, and then hands the value to its caller: the panel is never rebuilt
// after a change.

/**
 * @typedef {{value: unknown, label?: string, icon?: string, title?: string, className?: string}} Option
 *   icon: static SVG markup; title: the tooltip (also the name for assistive technology)
 */

/**
 * A labelled row of the inspector: the label column, then the controls filling the rest.
 * @param {string} label
 * @param {...HTMLElement} controls
 * @returns {HTMLElement}
 */
export function row(label, ...controls) {
  const el = document.createElement('div');
  el.className = 'insp-row';
  const name = document.createElement('span');
  name.className = 'insp-label';
  name.textContent = label;
  const body = document.createElement('div');
  body.className = 'insp-control';
  for (const c of controls) body.append(...(c.classList.contains('insp-group') ? c.children : [c]));
  el.append(name, body);
  return el;
}

/** @returns {HTMLElement} a holder whose children `row` takes as its own items */
function group() {
  const el = document.createElement('div');
  el.className = 'insp-group';
  return el;
}

/** @param {Option} option @param {string} className */
function button(option, className) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = option.className ? `${className} ${option.className}` : className;
  if (option.icon) b.innerHTML = option.icon;
  else b.textContent = option.label ?? String(option.value);
  if (option.title) {
    b.title = option.title;
    b.setAttribute('aria-label', option.title);
  }
  return b;
}

/** Lights `on` and no other item of `buttons`. */
function lightOnly(buttons, on, cls) {
  for (const b of buttons) {
    b.classList.toggle(cls, b === on);
    if (b.hasAttribute('aria-pressed')) b.setAttribute('aria-pressed', String(b === on));
  }
}

/**
 * One circular swatch per colour; the one exactly equal to `current` is ringed.
 * @param {readonly string[]} colors palette values, also the swatches' fill
 * @param {unknown} current
 * @param {(value: string) => void} onPick
 * @returns {HTMLElement}
 */
export function swatchRow(colors, current, onPick) {
  const holder = group();
  const buttons = colors.map((color) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'insp-swatch';
    b.style.background = color;
    b.setAttribute('aria-pressed', String(color === current));
    if (color === current) b.classList.add('ringed');
    b.addEventListener('click', () => {
      lightOnly(buttons, b, 'ringed');
      onPick(color);
    });
    return b;
  });
  holder.append(...buttons);
  return holder;
}

/**
 * One button per option; the one whose value is exactly `current` is lit.
 * @param {Option[]} options
 * @param {unknown} current
 * @param {(value: any) => void} onPick
 * @returns {HTMLElement}
 */
export function segmentedRow(options, current, onPick) {
  const holder = group();
  const buttons = options.map((option) => {
    const b = button(option, 'insp-seg');
    b.setAttribute('aria-pressed', String(option.value === current));
    if (option.value === current) b.classList.add('lit');
    b.addEventListener('click', () => {
      lightOnly(buttons, b, 'lit');
      onPick(option.value);
    });
    return b;
  });
  holder.append(...buttons);
  return holder;
}

/**
 * One button, on when `on` is true; a click flips it and picks the new state.
 * @param {Option} option its label and look
 * @param {boolean} on
 * @param {(state: boolean) => void} onPick
 * @returns {HTMLElement}
 */
export function toggle(option, on, onPick) {
  const b = button(option, 'insp-seg insp-toggle');
  let state = on === true;
  b.classList.toggle('lit', state);
  b.setAttribute('aria-pressed', String(state));
  b.addEventListener('click', () => {
    state = !state;
    b.classList.toggle('lit', state);
    b.setAttribute('aria-pressed', String(state));
    onPick(state);
  });
  return b;
}

/**
 * A segmented row without a current value: a click runs the command with the option's value,
 * and lights that button only as feedback.
 * @param {Option[]} options
 * @param {(value: any) => void} onCommand
 * @returns {HTMLElement}
 */
export function commandRow(options, onCommand) {
  const holder = group();
  const buttons = options.map((option) => {
    const b = button(option, 'insp-seg insp-command');
    b.addEventListener('click', () => {
      lightOnly(buttons, b, 'lit');
      onCommand(option.value);
    });
    return b;
  });
  holder.append(...buttons);
  return holder;
}

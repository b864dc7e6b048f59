// The colour theme: an attribute of the document root that the design tokens follow.

import { THEME_KEY } from '../constants.js';
import { iconSvg } from '../ui/icons.js';

const TOGGLE_IDS = ['home-theme', 'work-theme'];

/** @returns {'dark'|'light'} the stored theme, dark when none or an unknown value is stored */
export function storedTheme() {
  try {
    return localStorage.getItem(THEME_KEY) === 'light' ? 'light' : 'dark';
  } catch {
    return 'dark';
  }
}

/** @returns {'dark'|'light'} the theme shown now */
export function currentTheme() {
  return document.documentElement.getAttribute('data-theme') === 'light' ? 'light' : 'dark';
}

/**
 * Shows the theme, updates both toggles and stores it.
 * @param {'dark'|'light'} theme
 */
export function applyTheme(theme) {
  document.documentElement.setAttribute('data-theme', theme);
  const dark = theme !== 'light';
  const label = dark ? 'Passa al tema chiaro' : 'Passa al tema scuro';
  for (const id of TOGGLE_IDS) {
    const button = document.getElementById(id);
    if (!button) continue;
    button.innerHTML = iconSvg(dark ? 'sun' : 'moon');
    button.title = label;
    button.setAttribute('aria-label', label);
  }
  try {
    localStorage.setItem(THEME_KEY, theme);
  } catch {
    // Storage refused: the theme still shows for this run.
  }
}

/** Switches between dark and light. */
export function toggleTheme() {
  applyTheme(currentTheme() === 'light' ? 'dark' : 'light');
}

/**
 * Wires both theme toggles (home header, work top bar).
 * @param {AbortSignal} [signal]
 */
export function initThemeToggles(signal) {
  for (const id of TOGGLE_IDS) document.getElementById(id)?.addEventListener('click', toggleTheme, { signal });
}

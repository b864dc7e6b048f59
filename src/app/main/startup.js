// Start-up: the order in which the interface is wired, the splash, resuming the last project.

import { onWriteFailure, lastProjectId } from '../store.js';
import { projectsDir } from '../fsapi.js';
import { initHome } from '../home.js';
import { toast } from '../ui/toast.js';
import { SPLASH_MIN_MS, SPLASH_FADE_MS } from '../constants.js';
import { hooks } from './seams.js';
import { applyTheme, storedTheme, initThemeToggles } from './theme.js';
import { initCursorMode } from './mode.js';
import { initHelp } from './help.js';
import { openProject, goHome } from './screens.js';
import { $ } from './state.js';

let startedAt = performance.now();

/**
 * Ends the splash, not before SPLASH_MIN_MS from the controller's start: it fades out and is
 * removed when the fade ends.
 */
export function dismissSplash() {
  const wait = Math.max(0, SPLASH_MIN_MS - (performance.now() - startedAt));
  setTimeout(() => {
    const splash = document.getElementById('splash');
    if (!splash) return;
    splash.classList.add('leaving');
    const remove = () => splash.remove();
    splash.addEventListener('transitionend', (e) => e.target === splash && remove());
    // The end of a transition is not delivered while the window is hidden.
    setTimeout(remove, SPLASH_FADE_MS + 50);
  }, wait);
}

/** Reopens the project that was open when the application was last left, or shows home. */
async function resume() {
  const id = lastProjectId.get();
  if (id && projectsDir.isSet()) {
    await openProject(id);
    return;
  }
  if (id) lastProjectId.set(null);
  goHome();
}

/**
 * Starts the interface. Later modules plug in through the overrides (see seams.js).
 * @param {Partial<typeof hooks>} [overrides]
 * @returns {Promise<void>}
 */
export async function init(overrides = {}) {
  startedAt = performance.now();
  Object.assign(hooks, overrides);
  try {
    onWriteFailure((message) => toast(`Salvataggio non riuscito: ${message}`, 'error'));
    applyTheme(storedTheme());
    initThemeToggles();
    hooks.initWorkArea();
    initCursorMode();
    initHelp();
    hooks.initImport();
    initHome(openProject);
    $('logo-home').addEventListener('click', () => goHome());
    hooks.initViewer();
    hooks.initBoard();
    await resume();
  } catch (err) {
    console.error('TRAMELOT — avvio fallito:', err);
    toast("Errore all'avvio: controlla la console", 'error');
  }
  dismissSplash();
}

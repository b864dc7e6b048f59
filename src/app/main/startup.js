// Start-up: the order in which the interface is wired, the splash, resuming the last project.

import { onWriteFailure, lastProjectId, projects } from '../store.js';
import { projectsDir } from '../fsapi.js';
import { initHome } from '../home.js';
import { holdToasts, reportFailure, toast } from '../ui/toast.js';
import { SPLASH_MIN_MS, SPLASH_FADE_MS } from '../constants.js';
import { initWorkArea } from './workarea.js';
import { initReader } from './reader.js';
import { initBoard } from './board.js';
import { applyTheme, storedTheme, initThemeToggles } from './theme.js';
import { initCursorMode } from './mode.js';
import { initHelp } from './help.js';
import { openProject, goHome, showHome } from './screens.js';
import { $ } from './state.js';

let startedAt = performance.now();
/** Shows the notices raised while the splash covers the window; set while it does. */
let releaseToasts = () => {};

// What write_project says when it fails: its message already tells the user a save failed.
const SAVE_MESSAGES = ['Salvataggio non riuscito:', 'Scrittura non riuscita:', 'Cartella del progetto non creata:'];

/**
 * The toast of a background save that failed: the host's message, once, with the words that say
 * it was a save when the message does not say so itself.
 * @param {string} message the host's message
 * @returns {string}
 */
export function saveFailureText(message) {
  return SAVE_MESSAGES.some((start) => message.startsWith(start)) ? message : `Salvataggio non riuscito: ${message}`;
}

/**
 * Ends the splash, not before SPLASH_MIN_MS from the controller's start: it fades out and is
 * removed when the fade ends.
 */
export function dismissSplash() {
  const wait = Math.max(0, SPLASH_MIN_MS - (performance.now() - startedAt));
  setTimeout(() => {
    const splash = document.getElementById('splash');
    // Held notices show from here on, so their whole lifetime is seen.
    releaseToasts();
    if (!splash) return;
    splash.classList.add('leaving');
    const remove = () => splash.remove();
    splash.addEventListener('transitionend', (e) => e.target === splash && remove());
    // The end of a transition is not delivered while the window is hidden.
    setTimeout(remove, SPLASH_FADE_MS + 50);
  }, wait);
}

/**
 * Reopens the project that was open when the application was last left, or shows home. While the
 * projects folder cannot be listed, or none is chosen, the remembered project is kept (the drive
 * may come back) and home alone says what is wrong, once.
 */
async function resume() {
  const id = lastProjectId.get();
  if (!id) {
    goHome();
    return;
  }
  let reachable = false;
  if (projectsDir.isSet()) {
    try {
      await projects.list();
      reachable = true;
    } catch {
      // Home lists again and shows the unreachable folder.
    }
  }
  if (reachable) await openProject(id);
  else showHome();
}

/**
 * Starts the interface: wires every part once, in order, then resumes the last project.
 * @returns {Promise<void>}
 */
export async function init() {
  startedAt = performance.now();
  releaseToasts = holdToasts();
  try {
    onWriteFailure((message) => toast(saveFailureText(message), 'error'));
    applyTheme(storedTheme());
    initThemeToggles();
    initWorkArea();
    initCursorMode();
    initHelp();
    initHome(openProject);
    $('logo-home').addEventListener('click', () => goHome());
    initReader();
    initBoard();
    await resume();
  } catch (err) {
    reportFailure(err, "Errore all'avvio: controlla la console");
  }
  dismissSplash();
}

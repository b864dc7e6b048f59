// Constants shared by the controller's parts.

/** Least time the splash stays, counted from the controller's start. */
export const SPLASH_MIN_MS = 4000;
/** Length of the splash's fade-out (matches the transition in base.css). */
export const SPLASH_FADE_MS = 2000;
/** Below this width a pane is of no use. */
export const MIN_PANE = 260;

/** Local storage key of the colour theme. */
export const THEME_KEY = 'tramelot.theme';

/** Suffix of the document title while a project is open. */
export const TITLE_SUFFIX = ' — TRAMELOT';
export const APP_TITLE = 'TRAMELOT';

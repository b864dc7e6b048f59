// Entry of the interface: the controller starts here. Modules of the work area, the PDF viewer
// and the board are wired into init() as their hooks (see main/seams.js).

import { init } from './main/startup.js';

export { init, dismissSplash } from './main/startup.js';
export { applyTheme, toggleTheme } from './main/theme.js';
export { show, openProject, goHome } from './main/screens.js';
export { initHelp } from './main/help.js';
export { setCursorMode } from './main/mode.js';

init();

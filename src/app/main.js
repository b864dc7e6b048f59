// Entry of the interface: the controller starts here. The work area and the board plug their
// modules into init() as hooks (see main/seams.js).

import { init } from './main/startup.js';
import { workAreaHooks } from './main/workarea.js';
import { boardHooks } from './main/board.js';

export { init, dismissSplash } from './main/startup.js';
export { applyTheme, toggleTheme } from './main/theme.js';
export { show, openProject, goHome } from './main/screens.js';
export { initHelp } from './main/help.js';
export { setCursorMode } from './main/mode.js';

init({ ...workAreaHooks, ...boardHooks });

// The work area: documents rail, PDF import, viewer, panels and splitter.

/** Hooks the work area plugs into the controller's start-up (see seams.js). */
export const workAreaHooks = {};

// The board: composition root of the viewport, nodes, edges, inspector and the board's commands.

/** Hooks the board plugs into the controller's start-up (see seams.js). */
export const boardHooks = {};

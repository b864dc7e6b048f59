// Selecting many nodes at once with a Shift-drag box on the empty board.

/** @param {AbortSignal} [signal] */
export function initMarqueeSelection(signal) {}

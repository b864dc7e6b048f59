// Copying and pasting nodes and styles, and images pasted from the system clipboard.

/** @param {AbortSignal} [signal] */
export function initClipboard(signal) {}

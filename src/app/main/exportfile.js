// Exporting the open project to one JSON file.

/** @param {AbortSignal} [signal] */
export function initExport(signal) {}

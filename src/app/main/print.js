// Printing the flowchart: the "Stampa" button, Ctrl+P and the page sent to the printer.

/** @param {AbortSignal} [signal] */
export function initPrint(signal) {}

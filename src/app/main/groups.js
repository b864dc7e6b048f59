// Groups and the open group: the frames' records, grouping, detaching, dissolving, renaming.

/** @param {AbortSignal} [signal] */
export function initGroupView(signal) {}

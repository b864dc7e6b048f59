// The overview labels: what the board shows when zoomed out far enough to read it as a map.

/** @param {AbortSignal} [signal] */
export function initOverviewLabels(signal) {}

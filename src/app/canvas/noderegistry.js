// The nodes on the board by id. The node layer fills it; the selection and the marks read it to
// find the views they mark, so neither has to import the other.

/**
 * @typedef {object} Entry
 * @property {object} record the live record
 * @property {HTMLElement|null} view built the first time it is needed
 * @property {boolean} shown whether the view is in the page
 * @property {number} tall the estimated drawn height (cull.js), for `tallOf`
 * @property {unknown[]} tallOf the record values the estimate was made from
 */

/** @type {Map<string, Entry>} node id → entry */
export const registry = new Map();

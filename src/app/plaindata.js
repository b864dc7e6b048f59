// Plain data as the project file holds it: what counts as a record, and a copy sharing nothing.

/**
 * @param {unknown} v
 * @returns {v is Record<string, unknown>} an object that is neither null nor an array
 */
export const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * A copy sharing nothing with `value`, as it would come back from the file: what JSON cannot
 * hold (functions, undefined fields, non-finite numbers) is dropped or nulled as a save would.
 * @template T
 * @param {T} value
 * @returns {T}
 */
export const deepCopy = (value) => JSON.parse(JSON.stringify(value));

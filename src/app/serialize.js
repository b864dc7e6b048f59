// The one text form of project.json and of the export file, so the two never drift apart.

/** Format identifier written into every project file and export. */
export const EXPORT_FORMAT = 'tramelot';
/** Version of the file format. */
export const EXPORT_VERSION = 1;

/**
 * Drops in-memory PDF bytes wherever they hang: a Blob has no JSON form and
 * would otherwise turn up as an empty object.
 */
function replacer(key, value) {
  if (typeof Blob !== 'undefined' && value instanceof Blob) return undefined;
  return value;
}

/**
 * Pretty-prints a project object: two-space indent, keys in their own order,
 * undefined keys left out, non-ASCII written as is, numbers in shortest
 * round-trip form, no line feed at the end.
 * Signed zero is written as 0 and a non-finite number as null (JSON has neither).
 * @param {unknown} obj
 * @returns {string}
 */
export function toJSONText(obj) {
  return JSON.stringify(obj, replacer, 2);
}

/**
 * The text form as UTF-8 bytes, the way project.json is written.
 * @param {unknown} obj
 * @returns {Uint8Array}
 */
export function toJSONBytes(obj) {
  return new TextEncoder().encode(toJSONText(obj));
}

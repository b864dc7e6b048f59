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

/** Nesting past which holdsBlob stops looking and answers true (a cycle, or data no board has). */
const BLOB_SEARCH_DEPTH = 32;

function blobWithin(value, depth) {
  if (value === null || typeof value !== 'object') return false;
  if (value instanceof Blob || depth > BLOB_SEARCH_DEPTH) return true;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) if (blobWithin(value[i], depth + 1)) return true;
    return false;
  }
  const keys = Object.keys(value);
  for (let i = 0; i < keys.length; i++) if (blobWithin(value[keys[i]], depth + 1)) return true;
  return false;
}

/**
 * Whether a Blob hangs anywhere in the value's own enumerable members. Also true for values
 * nested deeper than any board's data (a cycle among them): callers then take the slow, sure way.
 * @param {unknown} value
 * @returns {boolean}
 */
export function holdsBlob(value) {
  return typeof Blob !== 'undefined' && blobWithin(value, 0);
}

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
 * Deepest nesting of arrays and objects a project file may have. The format's own records nest
 * six levels; the host's reader stops at 1,024 and a deeper value makes every save fail on the
 * page's stack, so a file nested deeper is refused where it comes in.
 */
export const MAX_NESTING = 100;

/** Message of a write refused for its nesting. */
export const TOO_DEEP_TO_SAVE = `Il progetto contiene dati annidati oltre ${MAX_NESTING} livelli: non si può salvare`;

/**
 * How deep arrays and objects nest in a JSON text, counted up to just past `limit`. The text is
 * taken as JSON: brackets inside strings do not count.
 * @param {string} text
 * @param {number} [limit] stop counting once the depth passes it
 * @returns {number}
 */
export function nestingDepth(text, limit = Infinity) {
  let depth = 0;
  let deepest = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 34) {
      // Jump to the closing quote: one preceded by an even run of backslashes.
      let end = text.indexOf('"', i + 1);
      for (;;) {
        if (end === -1) return deepest;
        let k = end - 1;
        while (text.charCodeAt(k) === 92) k--;
        if ((end - 1 - k) % 2 === 0) break;
        end = text.indexOf('"', end + 1);
      }
      i = end;
    } else if (c === 91 || c === 123) {
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (c === 93 || c === 125) {
      depth--;
    }
  }
  return deepest;
}

const LONE_SURROGATE_HINT = /\\u[dD][89a-fA-F]/;
const hexUnit = (text, at) => {
  const h = text.slice(at, at + 4);
  return /^[0-9a-fA-F]{4}$/.test(h) ? parseInt(h, 16) : -1;
};

/**
 * A JSON text with every \u escape of a lone surrogate replaced by \ufffd. JSON.parse keeps such
 * a surrogate and JSON.stringify writes it back escaped, but it has no UTF-8 form and the host's
 * reader refuses it: read and written as U+FFFD, host and page see the same text.
 * @param {string} text
 * @returns {string}
 */
export function wellFormedEscapes(text) {
  if (!LONE_SURROGATE_HINT.test(text)) return text;
  let out = '';
  let from = 0;
  for (let i = text.indexOf('\\'); i !== -1; i = text.indexOf('\\', i)) {
    if (text[i + 1] !== 'u') {
      i += 2; // any other escape, an escaped backslash included
      continue;
    }
    const unit = hexUnit(text, i + 2);
    if (unit >= 0xd800 && unit <= 0xdbff && text[i + 6] === '\\' && text[i + 7] === 'u') {
      const low = hexUnit(text, i + 8);
      if (low >= 0xdc00 && low <= 0xdfff) {
        i += 12; // a pair
        continue;
      }
    }
    if (unit >= 0xd800 && unit <= 0xdfff) {
      out += text.slice(from, i) + '\\ufffd';
      from = i + 6;
    }
    i += 6;
  }
  return out + text.slice(from);
}

/**
 * Pretty-prints a project object: two-space indent, keys in their own order,
 * undefined keys left out, non-ASCII written as is, numbers in shortest
 * round-trip form, no line feed at the end.
 * Signed zero is written as 0 and a non-finite number as null (JSON has neither); a lone
 * surrogate as U+FFFD (UTF-8 has none). Only what the host reads back is written: nesting past
 * MAX_NESTING throws instead.
 * @param {unknown} obj
 * @returns {string}
 */
export function toJSONText(obj) {
  const text = wellFormedEscapes(JSON.stringify(obj, replacer, 2));
  if (nestingDepth(text, MAX_NESTING) > MAX_NESTING) throw new Error(TOO_DEEP_TO_SAVE);
  return text;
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

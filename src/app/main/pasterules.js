// The rules of copying and pasting, without the page: the node clipboard and its cascade, the
// style keys that travel, and the sizes of a pasted image (on the board and in the file).

import { NODE_STYLE } from '../model.js';
import { deepCopy } from '../plaindata.js';

/** A paste lands this far right and down of what was copied. */
export const PASTE_OFFSET = 20;

/** Largest size of a pasted image on the board, in world units; never enlarged. */
export const IMAGE_MAX_W = 400;
export const IMAGE_MAX_H = 300;

/**
 * Longest side, in pixels, of a pasted image as kept in the project: enough for the node at the
 * board's largest zoom, while one 4K screenshot does not make every later save rewrite megabytes.
 */
export const STORED_MAX_SIDE = 1600;

/** The style keys that travel with "Copia stile": the look of the text and its background, not
 * the border or the shape (the border of nodes from a PDF must survive a pasted note style). */
export const COPY_STYLE_KEYS = Object.freeze(['bg', 'fg', 'fontSize', 'bold', 'italic', 'underline', 'strike']);

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * A pasted copy of a node record: every field copied deeply, a new id, the open project's id,
 * and the place moved by the paste offset (from 0 for a place that is not a number).
 * @param {object} record
 * @param {string} projectId
 * @param {string} id
 * @returns {object}
 */
export function pastedCopy(record, projectId, id) {
  const copy = deepCopy(record);
  copy.id = id;
  copy.projectId = projectId;
  copy.x = (finite(record.x) ? record.x : 0) + PASTE_OFFSET;
  copy.y = (finite(record.y) ? record.y : 0) + PASTE_OFFSET;
  return copy;
}

/**
 * The node clipboard. `copy` keeps deep copies; `paste` makes the new records and from then on
 * holds those very records, so that the next paste starts from where they are at that moment
 * (moved, restyled) and each paste cascades one offset further.
 * @returns {{
 *   copy: (records: object[]) => number,
 *   has: () => boolean,
 *   paste: (projectId: string, newId: () => string, live?: (held: object) => object|null) => object[],
 * }}
 */
export function createNodeClipboard() {
  /** @type {object[]} */
  let held = [];
  // Whether `held` are the records of the last paste (on a board) rather than copies.
  let pasted = false;
  return {
    copy(records) {
      const list = Array.isArray(records) ? records.filter((r) => r && typeof r === 'object') : [];
      if (list.length === 0) return 0;
      held = list.map(deepCopy);
      pasted = false;
      return held.length;
    },
    has: () => held.length > 0,
    // `live` finds the record a pasted one stands for now (the board may have re-bound it to a
    // new object, after an undo); copies are pasted as they were when copied.
    paste(projectId, newId, live = () => null) {
      const made = held.map((r) => pastedCopy((pasted && live(r)) || r, projectId, newId()));
      if (made.length) {
        held = made;
        pasted = true;
      }
      return made;
    },
  };
}

/**
 * The values of the travelling style keys of a style; a key the style lacks counts as the
 * default, which is how such a node is drawn.
 * @param {unknown} style
 * @returns {Record<string, unknown>}
 */
export function styleValues(style) {
  const from = style && typeof style === 'object' ? style : {};
  return Object.fromEntries(COPY_STYLE_KEYS.map((k) => [k, k in from ? from[k] : NODE_STYLE[k]]));
}

/**
 * Writes copied style values into a record's style, leaving every other key as it is.
 * @param {object} record
 * @param {Record<string, unknown>} values from styleValues
 */
export function applyStyleValues(record, values) {
  if (!record.style || typeof record.style !== 'object') record.style = { ...NODE_STYLE };
  for (const k of COPY_STYLE_KEYS) record.style[k] = values[k];
}

/** @param {unknown} w @param {unknown} h @returns {boolean} a size an image can have */
const usableSize = (w, h) => finite(w) && finite(h) && w > 0 && h > 0;

/**
 * Size of a pasted image on the board: at most 400 × 300, never enlarged, whole units.
 * @param {number} width natural width
 * @param {number} height natural height
 * @returns {{w: number, h: number}|null} null for an image without a usable size
 */
export function imageDisplaySize(width, height) {
  if (!usableSize(width, height)) return null;
  const scale = Math.min(1, IMAGE_MAX_W / width, IMAGE_MAX_H / height);
  return { w: Math.max(1, Math.round(width * scale)), h: Math.max(1, Math.round(height * scale)) };
}

/**
 * Pixel size at which a pasted image is kept: its own when its longer side is at most 1600,
 * otherwise scaled down to 1600 on that side (and then re-encoded).
 * @param {number} width
 * @param {number} height
 * @returns {{w: number, h: number, reencode: boolean}|null} null for an image without a usable size
 */
export function storedImageSize(width, height) {
  if (!usableSize(width, height)) return null;
  const longer = Math.max(width, height);
  if (longer <= STORED_MAX_SIDE) return { w: width, h: height, reencode: false };
  const scale = STORED_MAX_SIDE / longer;
  return { w: Math.max(1, Math.round(width * scale)), h: Math.max(1, Math.round(height * scale)), reencode: true };
}

/**
 * The media type an image is re-encoded in: a photograph stays JPEG, everything else (screenshots,
 * drawings, with their sharp text) becomes PNG.
 * @param {string} type the pasted item's media type
 * @returns {'image/jpeg'|'image/png'}
 */
export function reencodeType(type) {
  return /^image\/(jpeg|jpg|pjpeg)$/i.test(String(type).trim()) ? 'image/jpeg' : 'image/png';
}

/**
 * The first type of a clipboard item list that is a raster image, or null. A vector picture is
 * never decoded: a small SVG can take gigabytes to draw.
 * @param {readonly string[]} types
 * @returns {string|null}
 */
export function firstImageType(types) {
  for (const t of types ?? []) {
    if (typeof t === 'string' && /^image\/[a-z0-9.+-]+$/i.test(t.trim()) && !/svg/i.test(t)) return t;
  }
  return null;
}

// The pixel size of a picture read from the first bytes of its file, before anything decodes it:
// a 48 KB PNG can hold 20,000 × 20,000 pixels, which take 1.6 GB once decoded. Pure.

/** Pictures with more pixels than this are never decoded. */
export const MAX_PICTURE_PIXELS = 50_000_000;

/** How many bytes of a file pictureSize may need (JPEG headers can follow large metadata). */
export const PICTURE_HEAD_BYTES = 256 * 1024;

const u16be = (b, i) => (b[i] << 8) | b[i + 1];
const u16le = (b, i) => b[i] | (b[i + 1] << 8);
const u24le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
const u32be = (b, i) => ((b[i] << 24) >>> 0) + ((b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]);
const u32le = (b, i) => (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16)) + ((b[i + 3] << 24) >>> 0);
const ascii = (b, i, n) => String.fromCharCode(...b.subarray(i, i + n));

function jpegSize(b) {
  let i = 2;
  while (i + 9 < b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    if (marker === 0xff) {
      i++; // fill byte
      continue;
    }
    // Start of frame (baseline, progressive, lossless...), not DHT, JPG or DAC.
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { width: u16be(b, i + 7), height: u16be(b, i + 5) };
    }
    if (marker === 0xd9 || marker === 0xda) return null; // end or scan before any frame
    i += 2 + u16be(b, i + 2);
  }
  return null;
}

function webpSize(b) {
  const chunk = ascii(b, 12, 4);
  if (chunk === 'VP8X' && b.length >= 30) return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
  if (chunk === 'VP8L' && b.length >= 25 && b[20] === 0x2f) {
    const bits = u32le(b, 21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  if (chunk === 'VP8 ' && b.length >= 30) return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  return null;
}

/**
 * Width and height of a PNG, GIF, JPEG, WebP or BMP picture from the first bytes of its file, or
 * null when they are not there or the file is none of those.
 * @param {Uint8Array} b the first bytes (up to PICTURE_HEAD_BYTES)
 * @returns {{width: number, height: number}|null}
 */
export function pictureSize(b) {
  if (!(b instanceof Uint8Array) || b.length < 26) return null;
  if (b[0] === 0x89 && ascii(b, 1, 3) === 'PNG' && ascii(b, 12, 4) === 'IHDR') {
    return { width: u32be(b, 16), height: u32be(b, 20) };
  }
  if (ascii(b, 0, 4) === 'GIF8') return { width: u16le(b, 6), height: u16le(b, 8) };
  if (b[0] === 0xff && b[1] === 0xd8) return jpegSize(b);
  if (ascii(b, 0, 4) === 'RIFF' && ascii(b, 8, 4) === 'WEBP') return webpSize(b);
  if (ascii(b, 0, 2) === 'BM') {
    const height = u32le(b, 22);
    return { width: u32le(b, 18), height: height > 0x7fffffff ? 2 ** 32 - height : height };
  }
  return null;
}

/**
 * Whether a picture of that size may be decoded: known, not empty, and at most
 * MAX_PICTURE_PIXELS.
 * @param {{width: number, height: number}|null} size
 * @returns {boolean}
 */
export function decodable(size) {
  return !!size && size.width > 0 && size.height > 0 && size.width * size.height <= MAX_PICTURE_PIXELS;
}

/**
 * The first `bytes` bytes of a base64 data URL's file (all of them when `bytes` is Infinity),
 * decoding no more of it.
 * @param {string} dataUrl
 * @param {number} [bytes]
 * @returns {Uint8Array|null}
 */
export function dataUrlBytes(dataUrl, bytes = PICTURE_HEAD_BYTES) {
  const comma = dataUrl.indexOf(',');
  if (comma < 0 || !/;base64$/i.test(dataUrl.slice(0, comma))) return null;
  const end = bytes === Infinity ? dataUrl.length : comma + 1 + Math.ceil(bytes / 3) * 4;
  const text = dataUrl.slice(comma + 1, end).replace(/[^A-Za-z0-9+/]/g, '');
  try {
    const bin = atob(text.slice(0, text.length - (text.length % 4)));
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

/**
 * The pixel size of a base64 data URL's picture, read from as few of its bytes as it takes.
 * @param {string} dataUrl
 * @returns {{width: number, height: number}|null}
 */
export function dataUrlPictureSize(dataUrl) {
  for (const bytes of [64, PICTURE_HEAD_BYTES]) {
    const head = dataUrlBytes(dataUrl, bytes);
    const size = head && pictureSize(head);
    if (size) return size;
  }
  return null;
}

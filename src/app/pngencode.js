// A PNG file written a band of rows at a time: each band filtered and compressed on its own
// (pngdeflate.js) into an IDAT chunk, on whichever thread has it, and the chunks joined in order
// into the file. Only the compressed bytes are kept, never the whole picture, so a picture of
// hundreds of megapixels is never held twice. Pure: it runs in a worker, in the page or in Node.

import { deflateBand, joinAdler } from './pngdeflate.js';

const SIGNATURE = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);
/** Colour type 2: red, green, blue. The drawing is opaque, so alpha would only cost bytes. */
const RGB = 2;
const IDAT = [...'IDAT'].map((c) => c.charCodeAt(0));

/** The CRC's tables: a byte's, and the same carried over one to three more bytes. */
let crcTables = null;

/**
 * The CRC-32 of PNG chunks (and of zlib's gzip), four bytes a step.
 * @param {Uint8Array} bytes
 * @param {number} [crc] the CRC so far, to go on from
 * @returns {number} unsigned
 */
export function crc32(bytes, crc = 0) {
  if (!crcTables) {
    crcTables = Array.from({ length: 4 }, () => new Int32Array(256));
    const [t0, t1, t2, t3] = crcTables;
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t0[n] = c;
    }
    for (let n = 0; n < 256; n++) {
      t1[n] = t0[t0[n] & 0xff] ^ (t0[n] >>> 8);
      t2[n] = t0[t1[n] & 0xff] ^ (t1[n] >>> 8);
      t3[n] = t0[t2[n] & 0xff] ^ (t2[n] >>> 8);
    }
  }
  const [t0, t1, t2, t3] = crcTables;
  let c = ~crc;
  let i = 0;
  for (const end = bytes.length - 3; i < end; i += 4) {
    c ^= bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24);
    c = t3[c & 0xff] ^ t2[(c >>> 8) & 0xff] ^ t1[(c >>> 16) & 0xff] ^ t0[c >>> 24];
  }
  for (; i < bytes.length; i++) c = t0[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

/**
 * One chunk: length, type, data, CRC of type and data.
 * @param {string} type four ASCII letters
 * @param {Uint8Array} data
 * @returns {Uint8Array}
 */
export function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

/**
 * @typedef {{chunk: Uint8Array, a: number, b: number, length: number}} Band a band of rows
 *   encoded: an IDAT chunk holding its part of the stream, and the Adler-32 sums of its
 *   filtered bytes with how many these are
 */

/**
 * A band of rows of a PNG `width` pixels wide, encoded on its own (a thread may encode it while
 * another encodes the next): see pngFile.
 * @param {number} width
 * @param {Uint8Array|Uint8ClampedArray} rgba rows × width × 4 bytes of RGBA pixels
 * @param {number} rows
 * @param {Uint8Array|Uint8ClampedArray|null} [above] the pixels of the row before, if at hand
 * @returns {Band}
 */
export function pngBand(width, rgba, rows, above = null) {
  const { buffer, end, a, b, length } = deflateBand(width, rgba, rows, { above, head: 8, tail: 4 });
  // The chunk in place around the deflated bytes: length and type before, CRC after.
  const view = new DataView(buffer.buffer, buffer.byteOffset);
  view.setUint32(0, end - 8);
  buffer.set(IDAT, 4);
  view.setUint32(end, crc32(buffer.subarray(4, end)));
  return { chunk: buffer.subarray(0, end + 4), a, b, length };
}

/**
 * The PNG file of `width` × `height` pixels made of its bands, in order from the top.
 * @param {number} width
 * @param {number} height
 * @param {Band[]} bands
 * @returns {Uint8Array}
 */
export function pngFile(width, height, bands) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, RGB, 0, 0, 0], 8); // 8 bits a channel, deflate, adaptive filtering, no interlace
  let adler = { a: 1, b: 0 };
  for (const band of bands) adler = joinAdler(adler, band);
  const end = new Uint8Array(6);
  // An empty last block of the fixed codes, then the Adler-32 of every filtered byte.
  end.set([0x03, 0x00]);
  new DataView(end.buffer).setUint32(2, ((adler.b << 16) | adler.a) >>> 0);
  const parts = [
    SIGNATURE,
    pngChunk('IHDR', header),
    pngChunk('IDAT', Uint8Array.of(0x78, 0x01)), // zlib: deflate, 32 KiB window, fastest level
    ...bands.map((band) => band.chunk),
    pngChunk('IDAT', end),
    pngChunk('IEND', new Uint8Array(0)),
  ];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** @param {number} width @param {number} height */
function checkSize(width, height) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1)
    throw new RangeError(`PNG: dimensioni non valide (${width} × ${height})`);
}

/**
 * A PNG of `width` × `height` pixels, fed from the top down on one thread.
 * @param {number} width
 * @param {number} height
 * @returns {{addRows: (rgba: Uint8Array|Uint8ClampedArray, rows: number) => Promise<void>,
 *   finish: () => Promise<Uint8Array>}} `addRows` takes the next rows (one call at a time);
 *   `finish`, once every row is in, gives the file
 */
export function pngWriter(width, height) {
  checkSize(width, height);
  const bands = [];
  let above = null;
  let written = 0;
  return {
    async addRows(rgba, rows) {
      if (!Number.isInteger(rows) || rows < 1 || written + rows > height || rgba.length < rows * width * 4)
        throw new RangeError(`PNG: righe non valide (${rows} dopo ${written} di ${height})`);
      written += rows;
      bands.push(pngBand(width, rgba, rows, above));
      // The last row, for the next band's first: the caller may reuse its pixels.
      above = rgba.slice((rows - 1) * width * 4, rows * width * 4);
    },
    async finish() {
      if (written !== height) throw new RangeError(`PNG: ${written} righe di ${height}`);
      return pngFile(width, height, bands);
    },
  };
}

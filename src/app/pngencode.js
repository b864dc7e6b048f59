// A PNG file written a band of rows at a time: every row filtered and compressed as it comes
// (pngdeflate.js), into the file's one IDAT chunk. Only the compressed bytes are kept, never the
// whole picture, so a picture of hundreds of megapixels is never held twice. Pure: it runs in a
// worker, in the page or in Node.

import { rowDeflater } from './pngdeflate.js';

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
 * A PNG of `width` × `height` pixels, fed from the top down.
 * @param {number} width
 * @param {number} height
 * @returns {{addRows: (rgba: Uint8Array|Uint8ClampedArray, rows: number) => Promise<void>,
 *   finish: () => Promise<Uint8Array>}} `addRows` takes the next rows (one call at a time);
 *   `finish`, once every row is in, gives the file
 */
export function pngWriter(width, height) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1)
    throw new RangeError(`PNG: dimensioni non valide (${width} × ${height})`);
  // The file is written in place around the stream: signature, header, then one IDAT chunk
  // whose length and CRC are filled in at the end.
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, RGB, 0, 0, 0], 8); // 8 bits a channel, deflate, adaptive filtering, no interlace
  const start = [...SIGNATURE, ...pngChunk('IHDR', header), 0, 0, 0, 0, ...IDAT];
  const deflater = rowDeflater(width, height, start.length);
  // The chunk's CRC as the stream grows: its type, then the bytes written so far.
  let crc = crc32(IDAT);
  let checked = start.length;
  const check = (buffer, end) => {
    crc = crc32(buffer.subarray(checked, end), crc);
    checked = end;
  };
  let written = 0;
  return {
    async addRows(rgba, rows) {
      if (!Number.isInteger(rows) || rows < 1 || written + rows > height || rgba.length < rows * width * 4)
        throw new RangeError(`PNG: righe non valide (${rows} dopo ${written} di ${height})`);
      written += rows;
      deflater.rows(rgba, rows);
      check(deflater.buffer, deflater.length);
    },
    async finish() {
      if (written !== height) throw new RangeError(`PNG: ${written} righe di ${height}`);
      const { buffer, end } = deflater.end(4 + 12);
      check(buffer, end);
      const out = new DataView(buffer.buffer);
      buffer.set(start);
      out.setUint32(start.length - 8, end - start.length);
      out.setUint32(end, crc);
      buffer.set(pngChunk('IEND', new Uint8Array(0)), end + 4);
      return buffer.subarray(0, end + 16);
    },
  };
}

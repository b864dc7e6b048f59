// A PNG file written a band of rows at a time: each row filtered, every row in one zlib stream
// (the platform's CompressionStream), the stream cut into IDAT chunks as it comes out. Only the
// compressed bytes are kept, never the whole picture, so a picture of hundreds of megapixels is
// never held twice. Pure: it runs in a worker, in the page or in Node.

const SIGNATURE = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);
/** Colour type 2: red, green, blue. The drawing is opaque, so alpha would only cost bytes. */
const RGB = 2;
const CHANNELS = 3;
/** The "Sub" filter: flat areas, most of a board's picture, become runs of zeros. */
const SUB = 1;

let crcTable = null;

/**
 * The CRC-32 of PNG chunks (and of zlib's gzip).
 * @param {Uint8Array} bytes
 * @param {number} [crc] the CRC so far, to go on from
 * @returns {number} unsigned
 */
export function crc32(bytes, crc = 0) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c;
    }
  }
  let c = ~crc;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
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
 * Rows of RGBA pixels as the filtered scanlines of an RGB picture: each row its filter byte, then
 * each channel less the same channel of the pixel on its left. Alpha is dropped.
 * @param {Uint8Array|Uint8ClampedArray} rgba width × rows × 4 bytes
 * @param {number} width
 * @param {number} rows
 * @returns {Uint8Array}
 */
export function filterRows(rgba, width, rows) {
  const line = 1 + width * CHANNELS;
  const out = new Uint8Array(line * rows);
  for (let y = 0; y < rows; y++) {
    let o = y * line;
    let s = y * width * 4;
    out[o++] = SUB;
    let r = 0;
    let g = 0;
    let b = 0;
    for (let x = 0; x < width; x++, s += 4) {
      const nr = rgba[s];
      const ng = rgba[s + 1];
      const nb = rgba[s + 2];
      out[o++] = (nr - r) & 0xff;
      out[o++] = (ng - g) & 0xff;
      out[o++] = (nb - b) & 0xff;
      r = nr;
      g = ng;
      b = nb;
    }
  }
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
  const stream = new CompressionStream('deflate');
  const writer = stream.writable.getWriter();
  const idat = [];
  // Read as it comes, so that the compressed side never holds the writer back.
  const reading = (async () => {
    const reader = stream.readable.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      idat.push(pngChunk('IDAT', value));
    }
  })();
  reading.catch(() => {}); // reported by finish
  let written = 0;
  return {
    async addRows(rgba, rows) {
      if (!Number.isInteger(rows) || rows < 1 || written + rows > height || rgba.length < rows * width * 4)
        throw new RangeError(`PNG: righe non valide (${rows} dopo ${written} di ${height})`);
      written += rows;
      await writer.write(filterRows(rgba, width, rows));
    },
    async finish() {
      if (written !== height) throw new RangeError(`PNG: ${written} righe di ${height}`);
      await writer.close();
      await reading;
      const header = new Uint8Array(13);
      const view = new DataView(header.buffer);
      view.setUint32(0, width);
      view.setUint32(4, height);
      header.set([8, RGB, 0, 0, 0], 8); // 8 bits a channel, deflate, adaptive filtering, no interlace
      const parts = [SIGNATURE, pngChunk('IHDR', header), ...idat, pngChunk('IEND', new Uint8Array(0))];
      const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const p of parts) {
        out.set(p, at);
        at += p.length;
      }
      return out;
    },
  };
}

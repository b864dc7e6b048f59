// The compressed rows of a PNG: filtered and deflated in one pass, written straight into one
// growing buffer as a zlib stream (RFC 1950/1951). Built for the board's pictures: wide areas of
// one colour, rows repeating the row above, text in between. Each row takes the filter that leaves
// it more zero bytes, Sub (less the pixel on the left) or Up (less the pixel above); runs of zeros
// become copies of the byte before (distance 1), everything else literal bytes, all in a single
// block of the fixed Huffman codes. No search for earlier matches: the file is larger than a
// general compressor's, but it costs little more than reading the pixels once. Pure.

const SUB = 1;
const UP = 2;
const ADLER = 65521;
/** Longest copy in deflate. */
const MAX_MATCH = 258;

/** @param {number} code @param {number} bits @returns {number} code with its `bits` bits reversed */
function reverse(code, bits) {
  let out = 0;
  for (let i = 0; i < bits; i++) out |= ((code >>> i) & 1) << (bits - 1 - i);
  return out;
}

// The fixed codes, reversed: deflate packs bits from the least significant, Huffman codes from
// their most significant bit.
const LITERAL = new Uint16Array(256);
const LITERAL_BITS = new Uint8Array(256);
for (let v = 0; v < 256; v++) {
  LITERAL_BITS[v] = v < 144 ? 8 : 9;
  LITERAL[v] = reverse(v < 144 ? 0x30 + v : 0x190 + v - 144, LITERAL_BITS[v]);
}
/** End of block, symbol 256: seven zero bits. */
const END_BITS = 7;
// A copy of `length` bytes from distance 1: the length's symbol, its extra bits, then distance
// code 0 (five zero bits), as one value of at most 18 bits.
const MATCH = new Uint32Array(MAX_MATCH + 1);
const MATCH_BITS = new Uint8Array(MAX_MATCH + 1);
{
  const bases = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
  const extras = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  for (let length = 3; length <= MAX_MATCH; length++) {
    let k = bases.length - 1;
    while (bases[k] > length) k--;
    const symbol = 257 + k;
    const [code, bits] = symbol < 280 ? [symbol - 256, 7] : [0xc0 + symbol - 280, 8];
    MATCH[length] = reverse(code, bits) | ((length - bases[k]) << bits);
    MATCH_BITS[length] = bits + extras[k] + 5;
  }
}

/**
 * @typedef {object} Stream what is written so far
 * @property {Uint8Array} out
 * @property {number} at bytes written
 * @property {number} acc bits not yet written, fewer than 16 between two steps
 * @property {number} held how many
 * @property {number} a Adler-32 of the filtered bytes, low sum
 * @property {number} b high sum
 * @property {boolean} zeroBefore whether the last byte is a zero: a run of zeros goes on from it
 *   with copies alone
 */

/** Writes `n` zero bytes: copies of the zero before (a literal zero first when there is none). */
function zeroRun(st, n) {
  const out = st.out;
  let { at, acc, held } = st;
  st.b += n * st.a;
  if (!st.zeroBefore) {
    acc |= LITERAL[0] << held;
    held += LITERAL_BITS[0];
    n--;
  }
  while (n >= 3) {
    let length = n > MAX_MATCH ? MAX_MATCH : n;
    // Never leave one or two zeros behind a long run: they would go as literals.
    if (n - length > 0 && n - length < 3) length = n - 3;
    while (held >= 8) {
      out[at++] = acc & 0xff;
      acc >>>= 8;
      held -= 8;
    }
    acc |= MATCH[length] << held;
    held += MATCH_BITS[length];
    if (held >= 16) {
      out[at++] = acc & 0xff;
      out[at++] = (acc >>> 8) & 0xff;
      acc >>>= 16;
      held -= 16;
    }
    n -= length;
  }
  for (; n > 0; n--) {
    acc |= LITERAL[0] << held;
    held += LITERAL_BITS[0];
    if (held >= 16) {
      out[at++] = acc & 0xff;
      out[at++] = (acc >>> 8) & 0xff;
      acc >>>= 16;
      held -= 16;
    }
  }
  st.at = at;
  st.acc = acc;
  st.held = held;
  st.zeroBefore = true;
}

/**
 * One row: its filter byte, then each pixel less its reference pixel, pixel x of the row at
 * `start` against pixel `refStart + x` of `refBytes`/`refWords` (with Sub, the first pixel against
 * nothing). Pixels equal to their reference (their words equal) go in runs of zeros; the others go
 * as three literal bytes, a zero among them as a literal too.
 * @param {Stream} st
 * @param {number} filter SUB or UP
 */
function encodeRow(st, bytes, words, start, width, refBytes, refWords, refStart, filter) {
  const out = st.out;
  let { at, acc, held, a, b } = st;
  acc |= LITERAL[filter] << held;
  held += LITERAL_BITS[filter];
  if (held >= 16) {
    out[at++] = acc & 0xff;
    out[at++] = (acc >>> 8) & 0xff;
    acc >>>= 16;
    held -= 16;
  }
  a += filter;
  b += a;
  let zeroBefore = false;
  let pending = 0;
  // With Sub, the first pixel has nothing on its left: its bytes go as they are.
  let first = filter === SUB;
  for (let x = 0; x < width; x++) {
    const i = start + x;
    if (!first && words[i] === refWords[refStart + x]) {
      pending += 3;
      continue;
    }
    if (pending) {
      st.at = at;
      st.acc = acc;
      st.held = held;
      st.a = a;
      st.b = b;
      st.zeroBefore = zeroBefore;
      zeroRun(st, pending);
      at = st.at;
      acc = st.acc;
      held = st.held;
      b = st.b;
      zeroBefore = true;
      pending = 0;
    }
    const s = i * 4;
    const r = (refStart + x) * 4;
    let v = 0;
    for (let c = 0; c < 3; c++) {
      v = first ? bytes[s + c] : (bytes[s + c] - refBytes[r + c]) & 0xff;
      acc |= LITERAL[v] << held;
      held += LITERAL_BITS[v];
      if (held >= 16) {
        out[at++] = acc & 0xff;
        out[at++] = (acc >>> 8) & 0xff;
        acc >>>= 16;
        held -= 16;
      }
      a += v;
      b += a;
    }
    zeroBefore = v === 0;
    first = false;
  }
  st.at = at;
  st.acc = acc;
  st.held = held;
  st.a = a;
  st.b = b;
  st.zeroBefore = zeroBefore;
  if (pending) zeroRun(st, pending);
  // Reduced once a row: a row adds less than 2^53 to either sum.
  st.a %= ADLER;
  st.b %= ADLER;
}

/**
 * A zlib stream of the filtered rows of an 8-bit RGB picture `width` pixels wide, taken from RGBA
 * pixels (alpha dropped). The stream starts `head` bytes into its buffer, room for what goes
 * before it.
 * @param {number} width
 * @param {number} height rows to come, for a first guess of the room needed
 * @param {number} [head]
 */
export function rowDeflater(width, height, head = 0) {
  const line = 1 + 3 * width;
  /** @type {Stream} */
  const st = {
    out: new Uint8Array(Math.max(1 << 16, head + Math.min(line * height, 1 << 26) / 8)),
    // zlib: deflate with a 32 KiB window, compressed at the fastest level (two bytes), then the
    // head of the stream's one block: the last, with the fixed codes.
    at: head + 2,
    acc: 0b011,
    held: 3,
    a: 1,
    b: 0,
    zeroBefore: false,
  };
  st.out.set([0x78, 0x01], head);
  /** The row before the next one: its pixels, and the first one's index. */
  let above = null;

  const room = (bytes) => {
    if (st.out.length - st.at >= bytes) return;
    const grown = new Uint8Array(Math.max(st.out.length * 2, st.at + bytes));
    grown.set(st.out.subarray(0, st.at));
    st.out = grown;
  };

  /** One row: `bytes` its RGBA pixels from pixel `start`, `words` the same four bytes a word. */
  const row = (bytes, words, start) => {
    // Nine bits a byte at worst, and what a row start and the stream's end add.
    room(((line * 9) >>> 3) + 32);
    if (!above) return encodeRow(st, bytes, words, start, width, bytes, words, start - 1, SUB);
    const up = above.words;
    const u0 = above.at;
    let same = 0;
    while (same < width && words[start + same] === up[u0 + same]) same++;
    // The filter that leaves more pixels equal to their reference.
    let upEqual = same;
    let leftEqual = 0;
    for (let x = Math.max(1, same); x < width; x++) {
      const w = words[start + x];
      if (w === up[u0 + x]) upEqual++;
      if (w === words[start + x - 1]) leftEqual++;
    }
    // (A prefix equal to the row above counts for Up; its runs would count for Sub.)
    if (upEqual > leftEqual) encodeRow(st, bytes, words, start, width, above.bytes, up, u0, UP);
    else encodeRow(st, bytes, words, start, width, bytes, words, start - 1, SUB);
  };

  return {
    /** Bytes written so far, the room before the stream included. */
    get length() {
      return st.at;
    },
    /** The buffer, valid until the next call. */
    get buffer() {
      return st.out;
    },
    /**
     * The next rows, from the top down.
     * @param {Uint8Array|Uint8ClampedArray} rgba rows × width × 4 bytes
     * @param {number} rows
     */
    rows(rgba, rows) {
      let bytes = rgba;
      if (bytes.byteOffset % 4) bytes = bytes.slice(0, rows * width * 4);
      const words = new Uint32Array(bytes.buffer, bytes.byteOffset, rows * width);
      for (let y = 0; y < rows; y++) {
        row(bytes, words, y * width);
        above = { bytes, words, at: y * width };
      }
      // The last row is kept for the next call's first: the caller may reuse its pixels.
      const last = bytes.slice((rows - 1) * width * 4, rows * width * 4);
      above = { bytes: last, words: new Uint32Array(last.buffer), at: 0 };
    },
    /**
     * Ends the stream, and leaves `tail` bytes of room after it.
     * @param {number} [tail]
     * @returns {{buffer: Uint8Array, end: number}} the buffer and where the stream ends in it
     */
    end(tail = 0) {
      room(8 + tail);
      // The end of the block (seven zero bits), then up to the next byte.
      st.held += END_BITS;
      while (st.held > 0) {
        st.out[st.at++] = st.acc & 0xff;
        st.acc >>>= 8;
        st.held -= 8;
      }
      const adler = ((st.b << 16) | st.a) >>> 0;
      for (const shift of [24, 16, 8, 0]) st.out[st.at++] = (adler >>> shift) & 0xff;
      return { buffer: st.out, end: st.at };
    },
  };
}

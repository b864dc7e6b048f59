// The compressed rows of a PNG: a band of rows filtered and deflated (RFC 1951) into a part of a
// zlib stream (RFC 1950) that bands deflated apart join. Built for the board's pictures: wide
// areas of one colour, rows repeating the row above, text in between. Each row takes the filter
// that leaves it more zero bytes, Sub (less the pixel on the left) or Up (less the pixel above);
// runs of zeros become copies of the byte before (distance 1), everything else literal bytes. A
// band is one block with Huffman codes of its own, counted on the way. No search for earlier
// matches: the file is larger than a general compressor's, but it costs little more than reading
// the pixels once. Pure.

const SUB = 1;
const UP = 2;
const ADLER = 65521;
/** Longest copy in deflate. */
const MAX_MATCH = 258;
/** Symbols of a block's first alphabet: bytes, the block's end, lengths of copies. */
const SYMBOLS = 286;
const END = 256;
/** Longest code of the data's alphabets, and of the alphabet that sends their code lengths. */
const MAX_BITS = 15;
const MAX_LENGTH_BITS = 7;
/** The order in which a block's header gives the lengths of the code-length alphabet. */
const LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

// The symbol of each length of copy (257 + index) and the extra bits that say which length.
const LENGTH_SYMBOL = new Uint16Array(MAX_MATCH + 1);
const LENGTH_EXTRA = new Uint8Array(MAX_MATCH + 1); // how many bits
const LENGTH_VALUE = new Uint8Array(MAX_MATCH + 1); // their value
{
  const bases = [
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258,
  ];
  const extras = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
  for (let length = 3; length <= MAX_MATCH; length++) {
    let k = bases.length - 1;
    while (bases[k] > length) k--;
    LENGTH_SYMBOL[length] = 257 + k;
    LENGTH_EXTRA[length] = extras[k];
    LENGTH_VALUE[length] = length - bases[k];
  }
}

/** @param {number} code @param {number} bits @returns {number} code with its `bits` bits reversed */
function reverse(code, bits) {
  let out = 0;
  for (let i = 0; i < bits; i++) out |= ((code >>> i) & 1) << (bits - 1 - i);
  return out;
}

/**
 * Huffman code lengths for symbol counts, none longer than `limit`: when the best code is too
 * deep the counts are halved (none below one) until it is not.
 * @param {ArrayLike<number>} counts
 * @param {number} limit
 * @returns {Uint8Array}
 */
export function codeLengths(counts, limit) {
  const lengths = new Uint8Array(counts.length);
  let weights = Array.from(counts);
  for (;;) {
    const used = [];
    for (let i = 0; i < weights.length; i++) if (weights[i] > 0) used.push(i);
    if (used.length === 1) lengths[used[0]] = 1;
    if (used.length <= 1) return lengths;
    used.sort((p, q) => weights[p] - weights[q] || p - q);
    // Two queues: the leaves by weight, and the joined nodes, made in order of weight.
    const m = used.length;
    const weight = new Float64Array(2 * m - 1);
    const parent = new Int32Array(2 * m - 1);
    for (let k = 0; k < m; k++) weight[k] = weights[used[k]];
    let leaf = 0;
    let joined = m;
    for (let next = m; next < 2 * m - 1; next++) {
      const take = () => (leaf < m && (joined >= next || weight[leaf] <= weight[joined]) ? leaf++ : joined++);
      const x = take();
      const y = take();
      weight[next] = weight[x] + weight[y];
      parent[x] = next;
      parent[y] = next;
    }
    const depth = new Uint8Array(2 * m - 1);
    let deepest = 0;
    for (let k = 2 * m - 3; k >= 0; k--) depth[k] = depth[parent[k]] + 1;
    for (let k = 0; k < m; k++) {
      lengths[used[k]] = depth[k];
      deepest = Math.max(deepest, depth[k]);
    }
    if (deepest <= limit) return lengths;
    weights = weights.map((w) => (w > 0 ? Math.max(1, w >>> 1) : 0));
  }
}

/**
 * The canonical codes of some code lengths, bit-reversed: deflate packs bits from the least
 * significant, Huffman codes from their most significant bit.
 * @param {Uint8Array} lengths
 * @returns {Uint16Array}
 */
function canonicalCodes(lengths) {
  const count = new Uint16Array(MAX_BITS + 1);
  for (const l of lengths) if (l) count[l]++;
  const next = new Uint16Array(MAX_BITS + 1);
  for (let bits = 1, code = 0; bits <= MAX_BITS; bits++) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  const codes = new Uint16Array(lengths.length);
  for (let i = 0; i < lengths.length; i++) if (lengths[i]) codes[i] = reverse(next[lengths[i]]++, lengths[i]);
  return codes;
}

/**
 * @typedef {object} Stream what is written so far
 * @property {Uint8Array} out
 * @property {number} at bytes written
 * @property {number} acc bits not yet written, fewer than 8 between two steps
 * @property {number} held how many
 * @property {number} a Adler-32 of the filtered bytes, low sum
 * @property {number} b high sum
 * @property {Uint16Array} symbols the block under way: a byte as itself, a copy of length L from
 *   distance 1 as 256 + L
 * @property {number} count how many
 * @property {Uint32Array} bytes how many times each byte is in it
 * @property {Uint32Array} copies how many copies of each length
 * @property {boolean} zeroBefore whether the last byte is a zero: a run of zeros goes on from it
 *   with copies alone
 */

/** Writes the `bits` low bits of `code`, at most 24. */
function put(st, code, bits) {
  let { acc, held, at } = st;
  const out = st.out;
  acc |= code << held;
  held += bits;
  while (held >= 8) {
    out[at++] = acc;
    acc >>>= 8;
    held -= 8;
  }
  st.acc = acc;
  st.held = held;
  st.at = at;
}

/** Adds `n` zero bytes: copies of the zero before (a literal zero first when there is none). */
function zeroRun(st, n) {
  const symbols = st.symbols;
  let count = st.count;
  st.b += n * st.a;
  if (!st.zeroBefore) {
    symbols[count++] = 0;
    st.bytes[0]++;
    n--;
  }
  while (n >= 3) {
    let length = n > MAX_MATCH ? MAX_MATCH : n;
    // Never leave one or two zeros behind a long run: they would go as literals.
    if (n - length > 0 && n - length < 3) length = n - 3;
    symbols[count++] = 256 + length;
    st.copies[length]++;
    n -= length;
  }
  for (; n > 0; n--) {
    symbols[count++] = 0;
    st.bytes[0]++;
  }
  st.count = count;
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
  const { symbols, bytes: seen } = st;
  let { count, a, b } = st;
  symbols[count++] = filter;
  seen[filter]++;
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
      st.count = count;
      st.a = a;
      st.b = b;
      st.zeroBefore = zeroBefore;
      zeroRun(st, pending);
      count = st.count;
      b = st.b;
      zeroBefore = true;
      pending = 0;
    }
    const s = i * 4;
    const r = (refStart + x) * 4;
    let v = 0;
    for (let c = 0; c < 3; c++) {
      v = first ? bytes[s + c] : (bytes[s + c] - refBytes[r + c]) & 0xff;
      symbols[count++] = v;
      seen[v]++;
      a += v;
      b += a;
    }
    zeroBefore = v === 0;
    first = false;
  }
  st.count = count;
  st.a = a;
  st.b = b;
  st.zeroBefore = zeroBefore;
  if (pending) zeroRun(st, pending);
  // Reduced once a row: a row adds less than 2^53 to either sum.
  st.a %= ADLER;
  st.b %= ADLER;
}

/**
 * Writes the block under way with codes made for it (not the last block: the stream's end adds
 * an empty one), and starts the next.
 * @param {Stream} st
 */
function writeBlock(st) {
  if (st.count === 0) return;
  // The first alphabet's counts: bytes, the end, the lengths' symbols.
  const counts = new Uint32Array(SYMBOLS);
  counts.set(st.bytes);
  counts[END] = 1;
  for (let length = 3; length <= MAX_MATCH; length++) counts[LENGTH_SYMBOL[length]] += st.copies[length];
  const lengths = codeLengths(counts, MAX_BITS);
  const codes = canonicalCodes(lengths);
  let used = SYMBOLS;
  while (lengths[used - 1] === 0) used--;
  // The code lengths, run-length coded: 16 repeats the last length 3-6 times, 17 and 18 give
  // 3-10 and 11-138 zeros. One distance code, of one bit, for distance 1.
  const all = [...lengths.subarray(0, used), 1];
  const runs = [];
  for (let i = 0; i < all.length; ) {
    const l = all[i];
    let n = 1;
    while (i + n < all.length && all[i + n] === l) n++;
    i += n;
    if (l === 0) {
      while (n >= 11) runs.push([18, Math.min(n, 138) - 11, 7]), (n -= Math.min(n, 138));
      if (n >= 3) runs.push([17, n - 3, 3]), (n = 0);
    } else {
      runs.push([l, 0, 0]);
      n--;
      while (n >= 3) runs.push([16, Math.min(n, 6) - 3, 2]), (n -= Math.min(n, 6));
    }
    for (; n > 0; n--) runs.push([l, 0, 0]);
  }
  const runCounts = new Uint32Array(19);
  for (const [symbol] of runs) runCounts[symbol]++;
  // A code of one symbol is not a whole code: give it a second.
  if (runCounts.filter((c) => c > 0).length === 1) runCounts[runCounts[0] ? 1 : 0]++;
  const runLengths = codeLengths(runCounts, MAX_LENGTH_BITS);
  const runCodes = canonicalCodes(runLengths);
  let sent = 19;
  while (sent > 4 && runLengths[LENGTH_ORDER[sent - 1]] === 0) sent--;

  put(st, 0b100, 3); // not the last block; Huffman codes of its own
  put(st, used - 257, 5);
  put(st, 0, 5); // one distance code
  put(st, sent - 4, 4);
  for (let k = 0; k < sent; k++) put(st, runLengths[LENGTH_ORDER[k]], 3);
  for (const [symbol, extra, bits] of runs) {
    put(st, runCodes[symbol], runLengths[symbol]);
    if (bits) put(st, extra, bits);
  }

  // Each copy as one value: its length's code, the extra bits, the distance's zero bit.
  const copy = new Uint32Array(MAX_MATCH + 1);
  const copyBits = new Uint8Array(MAX_MATCH + 1);
  for (let length = 3; length <= MAX_MATCH; length++) {
    const symbol = LENGTH_SYMBOL[length];
    copy[length] = codes[symbol] | (LENGTH_VALUE[length] << lengths[symbol]);
    copyBits[length] = lengths[symbol] + LENGTH_EXTRA[length] + 1;
  }
  const { symbols, count } = st;
  const out = st.out;
  let { acc, held, at } = st;
  for (let k = 0; k < count; k++) {
    const s = symbols[k];
    if (s < 256) {
      acc |= codes[s] << held;
      held += lengths[s];
    } else {
      acc |= copy[s - 256] << held;
      held += copyBits[s - 256];
    }
    while (held >= 8) {
      out[at++] = acc;
      acc >>>= 8;
      held -= 8;
    }
  }
  Object.assign(st, { acc, held, at, count: 0 });
  put(st, codes[END], lengths[END]);
  st.bytes.fill(0);
  st.copies.fill(0);
}

/** The symbols' buffer, kept from one band to the next of the same thread. */
let spareSymbols = new Uint16Array(0);

/**
 * Rows of an 8-bit RGB picture `width` pixels wide, from RGBA pixels (alpha dropped), filtered and
 * deflated on their own: one block with codes of its own, then an empty stored block that ends
 * them on a byte. Bands deflated apart, on several threads, so make one stream when joined in
 * order after zlib's two bytes, and before an empty last block and the Adler-32 of the whole
 * (joined from each band's by `joinAdler`).
 * @param {number} width
 * @param {Uint8Array|Uint8ClampedArray} rgba rows × width × 4 bytes
 * @param {number} rows
 * @param {{above?: Uint8Array|Uint8ClampedArray|null, head?: number, tail?: number}} [how]
 *   `above`: the RGBA pixels of the row before, for the first row's filter (without it, Sub);
 *   `head`, `tail`: bytes of room left before and after the deflated bytes
 * @returns {{buffer: Uint8Array, end: number, a: number, b: number, length: number}} the
 *   deflated bytes from `head` to `end` of `buffer`, the Adler-32 sums of the filtered bytes, and
 *   how many these are
 */
export function deflateBand(width, rgba, rows, { above = null, head = 0, tail = 0 } = {}) {
  const line = 1 + 3 * width;
  if (spareSymbols.length < rows * line) spareSymbols = new Uint16Array(rows * line); // a symbol a byte at most
  /** @type {Stream} */
  const st = {
    // A board's picture compresses to a tenth of its bytes or less: room for an eighth at first.
    out: new Uint8Array(head + tail + Math.max(1 << 12, Math.ceil((line * rows) / 8))),
    at: head,
    acc: 0,
    held: 0,
    a: 1,
    b: 0,
    symbols: spareSymbols,
    count: 0,
    bytes: new Uint32Array(256),
    copies: new Uint32Array(MAX_MATCH + 1),
    zeroBefore: false,
  };
  let bytes = rgba;
  if (bytes.byteOffset % 4) bytes = bytes.slice(0, rows * width * 4);
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, rows * width);
  let up = null;
  let upBytes = null;
  let u0 = 0;
  if (above) {
    upBytes = above.byteOffset % 4 ? above.slice(0, width * 4) : above;
    up = new Uint32Array(upBytes.buffer, upBytes.byteOffset, width);
  }
  for (let y = 0; y < rows; y++) {
    const start = y * width;
    if (!up) encodeRow(st, bytes, words, start, width, bytes, words, start - 1, SUB);
    else {
      // The filter that leaves more pixels equal to their reference: Up for a row as the one
      // above as far as it goes, else judged on every fourth pixel after that.
      let same = 0;
      while (same < width && words[start + same] === up[u0 + same]) same++;
      let upEqual = same >>> 2;
      let leftEqual = 0;
      for (let x = same + 1; x < width; x += 4) {
        const w = words[start + x];
        if (w === up[u0 + x]) upEqual++;
        if (w === words[start + x - 1]) leftEqual++;
      }
      if (upEqual >= leftEqual) encodeRow(st, bytes, words, start, width, upBytes, up, u0, UP);
      else encodeRow(st, bytes, words, start, width, bytes, words, start - 1, SUB);
    }
    up = words;
    upBytes = bytes;
    u0 = start;
  }
  // At worst 21 bits a symbol (a copy), the block's header, the stored block.
  const need = st.at + ((st.count * 21) >>> 3) + 1024 + tail;
  if (st.out.length < need) {
    const grown = new Uint8Array(need);
    grown.set(st.out.subarray(0, st.at));
    st.out = grown;
  }
  writeBlock(st);
  // The empty stored block: its head, up to the next byte, then its length and the length's
  // complement.
  put(st, 0, 3);
  if (st.held) put(st, 0, 8 - st.held);
  st.out.set([0x00, 0x00, 0xff, 0xff], st.at);
  return { buffer: st.out, end: st.at + 4, a: st.a, b: st.b, length: rows * line };
}

/**
 * The Adler-32 sums of bytes followed by more bytes.
 * @param {{a: number, b: number}} first
 * @param {{a: number, b: number, length: number}} next
 * @returns {{a: number, b: number}}
 */
export function joinAdler(first, next) {
  return {
    a: (first.a + next.a + ADLER - 1) % ADLER,
    b: (first.b + next.b + (next.length % ADLER) * ((first.a + ADLER - 1) % ADLER)) % ADLER,
  };
}

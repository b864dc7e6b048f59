import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { crc32, pngBand, pngFile, pngWriter } from '../../src/app/pngencode.js';
import { codeLengths } from '../../src/app/pngdeflate.js';

/** The chunks of a PNG file, each CRC checked. */
function chunks(file) {
  assert.deepEqual([...file.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
  const out = [];
  for (let at = 8; at < file.length; ) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...file.subarray(at + 4, at + 8));
    const data = file.subarray(at + 8, at + 8 + length);
    assert.equal(view.getUint32(at + 8 + length), crc32(file.subarray(at + 4, at + 8 + length)), `${type} CRC`);
    out.push({ type, data });
    at += 12 + length;
  }
  return out;
}

/** The RGB pixels of an 8-bit RGB PNG whose rows are filtered by Sub or Up. */
function decode(file) {
  const list = chunks(file);
  const header = new DataView(list[0].data.buffer, list[0].data.byteOffset, 13);
  const width = header.getUint32(0);
  const height = header.getUint32(4);
  const raw = inflateSync(Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const line = 1 + width * 3;
  assert.equal(raw.length, line * height);
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * line];
    assert.ok(filter === 1 || filter === 2, `row ${y}: filter ${filter}`);
    for (let i = 0; i < width * 3; i++) {
      const o = y * width * 3 + i;
      const ref = filter === 1 ? (i >= 3 ? rgb[o - 3] : 0) : y > 0 ? rgb[o - width * 3] : 0;
      rgb[o] = (raw[y * line + 1 + i] + ref) & 0xff;
    }
  }
  return { width, height, depth: list[0].data[8], colour: list[0].data[9], types: list.map((c) => c.type), rgb };
}

/** The RGB bytes of RGBA pixels. */
const rgbOf = (rgba) => Uint8Array.from(rgba.filter((_, i) => i % 4 !== 3));

/** A small deterministic generator. */
function random(seed) {
  let s = seed >>> 0;
  return () => (s = (s * 1664525 + 1013904223) >>> 0) >>> 24;
}

/** The RGBA pixels of a picture: `pixel(x, y, rnd)` gives [r, g, b, a]. */
function picture(width, height, pixel) {
  const rnd = random(width * 31 + height);
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) rgba.set(pixel(x, y, rnd), (y * width + x) * 4);
  return rgba;
}

describe('PNG files written by bands', () => {
  it('should compute the CRC-32 of PNG chunks', () => {
    assert.equal(crc32(new TextEncoder().encode('IEND')), 0xae426082);
    assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
  });

  it('should give back every pixel of rows fed in uneven bands, alpha dropped', async () => {
    const width = 5;
    const height = 7;
    // A gradient with wrap-around differences and a band boundary inside it.
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) rgba.set([(i * 53) % 256, 255 - i, (i * i) % 256, i % 2 ? 0 : 255], i * 4);
    const png = pngWriter(width, height);
    for (const [top, rows] of [
      [0, 3],
      [3, 1],
      [4, 3],
    ])
      await png.addRows(rgba.subarray(top * width * 4, (top + rows) * width * 4), rows);
    const file = await png.finish();
    const decoded = decode(file);
    assert.deepEqual([decoded.width, decoded.height, decoded.depth, decoded.colour], [5, 7, 8, 2]);
    assert.equal(decoded.types[0], 'IHDR');
    assert.equal(decoded.types.at(-1), 'IEND');
    assert.deepEqual(decoded.rgb, rgbOf(rgba));
  });

  // What a board's picture is made of, at widths where a row of zeros ends just short of, at or
  // past a longest copy (86 pixels are 258 bytes), up to a wide row.
  const PATTERNS = {
    'one colour': () => [240, 240, 235, 255],
    'black, every byte a zero': () => [0, 0, 0, 255],
    noise: (x, y, rnd) => [rnd(), rnd(), rnd(), 255],
    'noise in one channel, the others flat': (x, y, rnd) => [10, rnd() & 3, 10, 255],
    'runs of every length across the row': (x, y) => {
      const v = Math.floor(Math.sqrt(2 * (x + y))) % 3;
      return [v * 120, 200, v ? 0 : 90, 255];
    },
    'boxes: rows repeating the row above, a line of text now and then': (x, y, rnd) =>
      y % 9 === 4 && x % 5 ? [rnd(), rnd(), rnd(), 255] : x % 40 < 3 ? [20, 30, 40, 255] : [250, 250, 250, 255],
    'alpha varying under one colour': (x) => [7, 7, 7, x % 256],
  };
  const WIDTHS = [1, 2, 3, 85, 86, 87, 88, 173, 1000, 20000];

  it('should give back every pixel of each pattern at each width, in two bands', async () => {
    for (const [name, pixel] of Object.entries(PATTERNS)) {
      for (const width of WIDTHS) {
        const height = width > 1000 ? 3 : 12;
        const rgba = picture(width, height, pixel);
        const png = pngWriter(width, height);
        const cut = Math.ceil(height / 2);
        await png.addRows(rgba.subarray(0, cut * width * 4), cut);
        // The next band in a buffer of its own, the first one reused meanwhile.
        const next = rgba.slice(cut * width * 4);
        rgba.fill(1);
        await png.addRows(next, height - cut);
        const decoded = decode(await png.finish());
        assert.deepEqual([decoded.width, decoded.height], [width, height], `${name}, ${width} wide`);
        assert.ok(
          Buffer.from(decoded.rgb).equals(Buffer.from(rgbOf(picture(width, height, pixel)))),
          `${name}, ${width} wide`,
        );
      }
    }
  });

  it('should join bands encoded apart, in any order, into one file', () => {
    const width = 300;
    const rgba = picture(width, 40, PATTERNS['boxes: rows repeating the row above, a line of text now and then']);
    const cuts = [0, 1, 13, 14, 40];
    const bands = [];
    // Last band first, as threads may finish them; each without the row before it.
    for (let k = cuts.length - 2; k >= 0; k--)
      bands[k] = pngBand(width, rgba.slice(cuts[k] * width * 4, cuts[k + 1] * width * 4), cuts[k + 1] - cuts[k]);
    const decoded = decode(pngFile(width, 40, bands));
    assert.ok(Buffer.from(decoded.rgb).equals(Buffer.from(rgbOf(rgba))));
  });

  it('should compress boxes of flat colour to a small part of their pixels', async () => {
    const box = (x, y) => (x % 40 < 3 || y % 30 < 2 ? [20, 30, 40, 255] : [250, 250, 250, 255]);
    const png = pngWriter(4000, 100);
    await png.addRows(picture(4000, 100, box), 100);
    const file = await png.finish();
    assert.ok(file.length < (4000 * 100 * 3) / 50, `${file.length} bytes`);
  });

  it('should make whole prefix codes no deeper than the limit, however skewed the counts', () => {
    const fibonacci = [1, 1];
    while (fibonacci.length < 40) fibonacci.push(fibonacci.at(-1) + fibonacci.at(-2));
    for (const [counts, limit] of [
      [fibonacci, 15],
      [fibonacci.slice(0, 19), 7],
      [[5, 0, 0, 9, 1], 15],
      [Array.from({ length: 286 }, (_, i) => (i * 7919) % 1000), 15],
    ]) {
      const lengths = codeLengths(counts, limit);
      const used = [...lengths].filter((l, i) => counts[i] > 0);
      assert.ok(Math.max(...used) <= limit, `deepest ${Math.max(...used)} of ${limit}`);
      assert.ok(
        lengths.every((l, i) => l > 0 === counts[i] > 0),
        'a code for each symbol used, none for the others',
      );
      // Kraft: the codes fill the tree exactly, so that a decoder takes them.
      assert.equal(
        used.reduce((sum, l) => sum + 2 ** -l, 0),
        1,
      );
    }
  });

  it('should refuse rows past the picture, a file with rows missing, and a picture of no pixels', async () => {
    const png = pngWriter(2, 2);
    await assert.rejects(png.addRows(new Uint8Array(2 * 3 * 4), 3), RangeError);
    await assert.rejects(png.addRows(new Uint8Array(4), 1), RangeError, 'fewer bytes than the rows hold');
    await png.addRows(new Uint8Array(8), 1);
    await assert.rejects(png.finish(), RangeError);
    for (const [w, h] of [
      [0, 1],
      [1, 0],
      [1.5, 2],
    ])
      assert.throws(() => pngWriter(w, h), RangeError);
  });
});

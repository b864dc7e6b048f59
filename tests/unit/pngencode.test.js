import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { crc32, pngWriter } from '../../src/app/pngencode.js';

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

/** The RGB pixels of an 8-bit RGB PNG written with the Sub filter on every row. */
function decode(file) {
  const list = chunks(file);
  const header = new DataView(list[0].data.buffer, list[0].data.byteOffset, 13);
  const width = header.getUint32(0);
  const height = header.getUint32(4);
  const raw = inflateSync(Buffer.concat(list.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  const line = 1 + width * 3;
  assert.equal(raw.length, line * height);
  const rgb = [];
  for (let y = 0; y < height; y++) {
    assert.equal(raw[y * line], 1, 'Sub filter');
    for (let i = 0; i < width * 3; i++) {
      const left = i >= 3 ? rgb[rgb.length - 3] : 0;
      rgb.push((raw[y * line + 1 + i] + left) & 0xff);
    }
  }
  return { width, height, depth: list[0].data[8], colour: list[0].data[9], types: list.map((c) => c.type), rgb };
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
    assert.deepEqual(
      decoded.rgb,
      [...rgba].filter((_, i) => i % 4 !== 3),
    );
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

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { dataUrlPictureSize, decodable, pictureSize } from '../../src/app/canvas/picturesize.js';

const bytes = (...parts) =>
  Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)));
const be32 = (n) => [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const le16 = (n) => [n & 255, n >>> 8];
const le24 = (n) => [n & 255, (n >>> 8) & 255, n >>> 16];
const le32 = (n) => [...le16(n & 0xffff), ...le16(n >>> 16)];
const pad = (b, n = 40) => Uint8Array.from([...b, ...new Array(Math.max(0, n - b.length)).fill(0)]);

describe('picture sizes from the first bytes', () => {
  it('reads PNG, GIF, JPEG, WebP and BMP headers, and nothing from anything else', () => {
    const jpeg = (skip) =>
      pad(
        bytes(
          [0xff, 0xd8, 0xff, 0xe1],
          [...be32(skip + 2)].slice(2),
          new Array(skip).fill(7),
          [0xff, 0xc2, 0, 17, 8],
          [0x4e, 0x20],
          [0x07, 0xd0],
        ),
        skip + 60,
      );
    const cases = [
      [
        'a PNG of 20,000 × 20,000',
        pad(bytes([0x89], 'PNG\r\n\x1a\n', be32(13), 'IHDR', be32(20000), be32(20000))),
        [20000, 20000],
      ],
      ['a GIF', pad(bytes('GIF89a', le16(640), le16(480))), [640, 480]],
      ['a JPEG behind 60 KB of metadata', jpeg(60000), [2000, 20000]],
      [
        'a lossy WebP',
        pad(bytes('RIFF', le32(100), 'WEBPVP8 ', le32(80), [0, 0, 0, 0x9d, 0x01, 0x2a], le16(320), le16(200))),
        [320, 200],
      ],
      [
        'a lossless WebP',
        pad(bytes('RIFF', le32(100), 'WEBPVP8L', le32(80), [0x2f], le32(((240 - 1) << 14) | (320 - 1)))),
        [320, 240],
      ],
      [
        'an extended WebP',
        pad(bytes('RIFF', le32(100), 'WEBPVP8X', le32(10), le32(0), le24(16383), le24(9999))),
        [16384, 10000],
      ],
      ['a BMP drawn top down', pad(bytes('BM', new Array(16).fill(0), le32(800), le32(2 ** 32 - 600))), [800, 600]],
    ];
    for (const [label, head, [width, height]] of cases) assert.deepEqual(pictureSize(head), { width, height }, label);
    for (const junk of [pad(bytes('<svg xmlns')), pad(bytes([0xff, 0xd8, 0xff, 0xda])), bytes('PNG'), null]) {
      assert.equal(pictureSize(junk), null);
    }
  });

  it('decodes up to 50 megapixels, reading a data URL only as far as its header', () => {
    assert.equal(decodable({ width: 10000, height: 5000 }), true);
    assert.equal(decodable({ width: 10000, height: 5001 }), false);
    assert.equal(decodable({ width: 0, height: 10 }), false);
    assert.equal(decodable(null), false);
    const head = Buffer.from(pad(bytes([0x89], 'PNG\r\n\x1a\n', be32(13), 'IHDR', be32(3000), be32(2000)))).toString(
      'base64',
    );
    // The rest of the file is never decoded: here it is not even base64.
    assert.deepEqual(dataUrlPictureSize(`data:image/png;base64,${head}${'!'.repeat(1e6)}`), {
      width: 3000,
      height: 2000,
    });
    assert.equal(dataUrlPictureSize('data:image/png,%89PNG'), null);
  });
});

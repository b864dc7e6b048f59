// A PNG encoder's thread: the page hands over bands of the picture as it draws them, and goes on
// answering the user while they are read, filtered and compressed here, each band on its own
// (several such threads may share a picture's bands; the page joins them into the file).
//   {type: 'start', width} → {type: 'ready', bitmaps} (whether bands may come as bitmaps)
//   {type: 'rows', index, rows, bitmap: ImageBitmap} or {type: 'rows', index, rows, pixels:
//     ArrayBuffer of RGBA} (either transferred) → {type: 'ack'} once taken in, then
//     {type: 'band', index, chunk: ArrayBuffer (transferred), size, a, b, length, times}: the
//     band's IDAT chunk (its first `size` bytes), its Adler-32 sums and the filtered bytes'
//     count (see pngBand), and the ms spent reading back and encoding it
// Any failure answers {type: 'error', message} and the rest is ignored.

import { pngBand } from './pngencode.js';

let width = 0;
/** @type {OffscreenCanvasRenderingContext2D|null} where a band's bitmap is read back */
let reader = null;
let failed = false;
// Messages are handled one after the other.
let queue = Promise.resolve();

/** The RGBA pixels of the first `rows` rows of a band's bitmap. */
function pixelsOf(bitmap, rows) {
  if (!reader || reader.canvas.width !== bitmap.width || reader.canvas.height < rows)
    reader = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d', { willReadFrequently: true });
  reader.drawImage(bitmap, 0, 0);
  bitmap.close();
  return reader.getImageData(0, 0, width, rows).data;
}

function handle(data) {
  if (data.type === 'start') {
    width = data.width;
    self.postMessage({ type: 'ready', bitmaps: typeof OffscreenCanvas === 'function' });
  } else if (data.type === 'rows') {
    let t = performance.now();
    const pixels = data.bitmap ? pixelsOf(data.bitmap, data.rows) : new Uint8Array(data.pixels);
    const readback = performance.now() - t;
    self.postMessage({ type: 'ack' });
    t = performance.now();
    const { chunk, a, b, length } = pngBand(width, pixels, data.rows);
    const times = { readback, encode: performance.now() - t };
    self.postMessage(
      { type: 'band', index: data.index, chunk: chunk.buffer, size: chunk.length, a, b, length, times },
      [chunk.buffer],
    );
  }
}

self.onmessage = ({ data }) => {
  queue = queue.then(() => {
    if (failed) return;
    try {
      handle(data);
    } catch (err) {
      failed = true;
      self.postMessage({ type: 'error', message: err instanceof Error ? err.message : String(err) });
    }
  });
};

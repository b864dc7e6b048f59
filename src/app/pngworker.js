// The PNG encoder's thread: the page hands over bands of the picture as it draws them, and goes
// on answering the user while they are read, filtered and compressed here.
//   {type: 'start', width, height} → {type: 'ready', bitmaps} (whether bands may come as bitmaps)
//   {type: 'rows', rows, bitmap: ImageBitmap} or {type: 'rows', rows, pixels: ArrayBuffer of
//     RGBA} (either transferred) → {type: 'ack'} once taken in
//   {type: 'finish'} → {type: 'done', bytes: ArrayBuffer (transferred), times} (the ms spent
//     reading back and encoding)
// Any failure answers {type: 'error', message} and the rest is ignored.

import { pngWriter } from './pngencode.js';

let png = null;
let width = 0;
/** @type {OffscreenCanvasRenderingContext2D|null} where a band's bitmap is read back */
let reader = null;
let failed = false;
const times = { readback: 0, encode: 0 };
/** Runs `step`, its time added to `times[name]`. */
async function timed(name, step) {
  const t = performance.now();
  try {
    return await step();
  } finally {
    times[name] += performance.now() - t;
  }
}
// Messages are handled one after the other: a band waits for the one before it.
let queue = Promise.resolve();

/** The RGBA pixels of the first `rows` rows of a band's bitmap. */
function pixelsOf(bitmap, rows) {
  if (!reader || reader.canvas.width !== bitmap.width || reader.canvas.height < rows)
    reader = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d', { willReadFrequently: true });
  reader.drawImage(bitmap, 0, 0);
  bitmap.close();
  return reader.getImageData(0, 0, width, rows).data;
}

async function handle(data) {
  if (data.type === 'start') {
    png = pngWriter(data.width, data.height);
    width = data.width;
    self.postMessage({ type: 'ready', bitmaps: typeof OffscreenCanvas === 'function' });
  } else if (data.type === 'rows') {
    const pixels = await timed('readback', () =>
      data.bitmap ? pixelsOf(data.bitmap, data.rows) : new Uint8Array(data.pixels),
    );
    self.postMessage({ type: 'ack' });
    await timed('encode', () => png.addRows(pixels, data.rows));
  } else if (data.type === 'finish') {
    const bytes = await timed('encode', () => png.finish());
    self.postMessage({ type: 'done', bytes: bytes.buffer, length: bytes.length, times }, [bytes.buffer]);
  }
}

self.onmessage = ({ data }) => {
  queue = queue.then(async () => {
    if (failed) return;
    try {
      await handle(data);
    } catch (err) {
      failed = true;
      self.postMessage({ type: 'error', message: err instanceof Error ? err.message : String(err) });
    }
  });
};

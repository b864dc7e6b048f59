// Turns a page image into grey pixels, one byte a pixel, off the window's thread: the image of a
// page at 300 dpi has millions of pixels, and drawing or reading them back would hold every frame
// of the window up. It takes a drawn bitmap or RGBA pixels already read, or a picture (a bitmap,
// or the engine's RGB or RGBA pixels) with the transform that places it on a white page image.

/** The engine's kinds of raw pixels. */
const RGB_24BPP = 2;
const RGBA_32BPP = 3;

/** The engine's raw pixels as a bitmap-like source for drawImage. */
function rawSource(data, kind, width, height) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  if (kind === RGBA_32BPP) rgba.set(data.subarray(0, rgba.length));
  else {
    for (let i = 0, j = 0; j < rgba.length; i += 3, j += 4) {
      rgba[j] = data[i];
      rgba[j + 1] = data[i + 1];
      rgba[j + 2] = data[i + 2];
      rgba[j + 3] = 255;
    }
  }
  const canvas = new OffscreenCanvas(width, height);
  canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
  return canvas;
}

/** Draws the page image here and reads it back. */
function drawn({ bitmap, data, kind, imageWidth, imageHeight, transform, width, height }) {
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, width, height);
  if (transform) {
    const source = bitmap ?? rawSource(data, kind, imageWidth, imageHeight);
    const w = bitmap ? bitmap.width : imageWidth;
    const h = bitmap ? bitmap.height : imageHeight;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.setTransform(...transform);
    ctx.drawImage(source, 0, 0, w, h);
  } else {
    ctx.drawImage(bitmap, 0, 0);
  }
  bitmap?.close();
  return new Uint8Array(ctx.getImageData(0, 0, width, height).data.buffer);
}

self.onmessage = ({ data: message }) => {
  const { id, rgba, width, height } = message;
  try {
    const src = rgba ? new Uint8Array(rgba) : drawn(message);
    const count = width * height;
    const grey = new Uint8Array(count);
    for (let i = 0, j = 0; i < count; i++, j += 4) {
      // Luma with the weights of ITU-R BT.601, in integers.
      grey[i] = (src[j] * 77 + src[j + 1] * 150 + src[j + 2] * 29) >> 8;
    }
    self.postMessage({ id, grey: grey.buffer }, [grey.buffer]);
  } catch (err) {
    self.postMessage({ id, error: String(err?.message ?? err) });
  }
};

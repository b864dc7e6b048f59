// Turns a page image's RGBA pixels into grey ones, one byte a pixel, off the window's thread:
// the image of a page at 300 dpi has millions of pixels.
self.onmessage = ({ data: { id, rgba, count } }) => {
  const src = new Uint8Array(rgba);
  const grey = new Uint8Array(count);
  for (let i = 0, j = 0; i < count; i++, j += 4) {
    // Luma with the weights of ITU-R BT.601, in integers.
    grey[i] = (src[j] * 77 + src[j + 1] * 150 + src[j + 2] * 29) >> 8;
  }
  self.postMessage({ id, grey: grey.buffer }, [grey.buffer]);
};

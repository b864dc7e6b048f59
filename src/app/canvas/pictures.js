// What an image node's <img> is given. A picture stored in a project may be far larger than the
// node ever needs: drawn as it is, a 20,000 × 20,000 PNG cost about 1.3 GB per node on screen.
// Its size is read from its first bytes; one over MAX_PICTURE_PIXELS is never drawn, and one whose
// longer side passes SCALED_SIDE is drawn from a smaller copy, made once per picture and kept for
// the session.

import { dataUrlBytes, dataUrlPictureSize, decodable } from './picturesize.js';

/** Longest side of a drawn picture, in pixels: as much as a pasted picture keeps. */
export const SCALED_SIDE = 1600;

/** @type {Map<string, string|null|Promise<void>>} picture → its copy's address, null, or under way */
const copies = new Map();

async function makeCopy(dataUrl, width, height) {
  const scale = SCALED_SIDE / Math.max(width, height);
  const w = Math.max(1, Math.round(width * scale));
  const h = Math.max(1, Math.round(height * scale));
  const bytes = dataUrlBytes(dataUrl, Infinity);
  if (!bytes) return null;
  const bitmap = await createImageBitmap(new Blob([bytes]), {
    resizeWidth: w,
    resizeHeight: h,
    resizeQuality: 'medium',
  });
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  canvas.getContext('2d')?.drawImage(bitmap, 0, 0);
  bitmap.close();
  const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  canvas.width = canvas.height = 0;
  return png ? URL.createObjectURL(png) : null;
}

/**
 * The address to draw a vetted inline picture from now: the picture itself when small enough,
 * its smaller copy once made, or null (too large to draw, unreadable, or its copy still being
 * made: `whenReady` is then called once the copy exists).
 * @param {string|null} dataUrl from safeImageUrl
 * @param {() => void} [whenReady]
 * @returns {string|null}
 */
export function pictureUrl(dataUrl, whenReady) {
  if (!dataUrl) return null;
  const known = copies.get(dataUrl);
  if (typeof known === 'string' || known === null) return known;
  if (known) {
    if (whenReady) known.then(whenReady);
    return null;
  }
  const size = dataUrlPictureSize(dataUrl);
  if (!decodable(size)) {
    copies.set(dataUrl, null);
    return null;
  }
  if (Math.max(size.width, size.height) <= SCALED_SIDE) return dataUrl;
  const making = makeCopy(dataUrl, size.width, size.height)
    .catch(() => null)
    .then((url) => {
      copies.set(dataUrl, url);
    });
  copies.set(dataUrl, making);
  if (whenReady) making.then(whenReady);
  return null;
}

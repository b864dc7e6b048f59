// Boxes in world units: the box around others, a box grown by a margin, whether two boxes meet,
// whether a point lies in one. Every layer of the board and the print take their boxes from here,
// so a frame on the board and on paper are the same arithmetic. Pure: plain numbers.

/** @typedef {{x: number, y: number, w: number, h: number}} Box */

/**
 * The outermost sides of some boxes, as they are (a side worked out again from a width could be
 * off in the last digit); null when there is no box.
 * @param {Iterable<Box>} boxes
 * @returns {{minX: number, minY: number, maxX: number, maxY: number}|null}
 */
export function extent(boxes) {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const b of boxes) {
    minX = Math.min(minX, b.x);
    minY = Math.min(minY, b.y);
    maxX = Math.max(maxX, b.x + b.w);
    maxY = Math.max(maxY, b.y + b.h);
  }
  return minX === Infinity ? null : { minX, minY, maxX, maxY };
}

/**
 * The smallest box holding every given box; null when there is none.
 * @param {Iterable<Box>} boxes
 * @returns {Box|null}
 */
export function unionBox(boxes) {
  const e = extent(boxes);
  return e && { x: e.minX, y: e.minY, w: e.maxX - e.minX, h: e.maxY - e.minY };
}

/**
 * A box grown by `by` on the left, right and bottom and by `above` on top.
 * @param {Box} box
 * @param {number} by
 * @param {number} [above]
 * @returns {Box}
 */
export function growBox(box, by, above = by) {
  return { x: box.x - by, y: box.y - above, w: box.w + 2 * by, h: box.h + by + above };
}

/** @param {Box} a @param {Box} b @returns {boolean} whether the two boxes overlap or touch */
export function meets(a, b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

/**
 * Whether a point lies in a box, its four edges included.
 * @param {Box|null} box
 * @param {number} x
 * @param {number} y
 */
export function contains(box, x, y) {
  return box !== null && x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h;
}

/**
 * Of boxes in drawing order, the index of the smallest that holds the point (the one the user
 * was aiming at where boxes overlap; between equal areas the earlier), or -1.
 * @param {(Box|null)[]} boxes
 * @param {number} x
 * @param {number} y
 */
export function smallestAt(boxes, x, y) {
  let best = -1;
  let bestArea = Infinity;
  boxes.forEach((box, i) => {
    if (!contains(box, x, y)) return;
    const area = box.w * box.h;
    if (area < bestArea) {
      best = i;
      bestArea = area;
    }
  });
  return best;
}

// Where the ghost of a dragged passage sits: below and right of the pointer, so it never hides
// the drop point; near the window's right or bottom edge it turns to the other side of the
// pointer on that axis instead of running off screen, and it never leaves the window.
// Pure: plain numbers.

/** The ghost sits this far from the pointer on each axis, in screen px. */
export const GHOST_OFFSET = 12;

/**
 * The start of the ghost on one axis: after the pointer when it fits before the window's end,
 * else before the pointer, and in any case inside [0, limit − size] (at 0 when it is larger
 * than the window).
 * @param {number} at the pointer
 * @param {number} size the ghost's extent
 * @param {number} limit the window's extent
 * @param {number} offset
 * @returns {number}
 */
function side(at, size, limit, offset) {
  const after = at + offset;
  const start = after + size <= limit ? after : at - offset - size;
  return Math.max(0, Math.min(start, limit - size));
}

/**
 * The ghost's top-left corner for a pointer, in window px.
 * @param {number} x pointer
 * @param {number} y pointer
 * @param {{w: number, h: number}} ghost the ghost's size
 * @param {{w: number, h: number}} view the window's size
 * @param {number} [offset]
 * @returns {{x: number, y: number}}
 */
export function placeGhost(x, y, ghost, view, offset = GHOST_OFFSET) {
  return { x: side(x, ghost.w, view.w, offset), y: side(y, ghost.h, view.h, offset) };
}

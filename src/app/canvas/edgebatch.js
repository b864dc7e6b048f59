// The small shapes of many edges (caps, handle discs) drawn as one path per cell of the board
// and colour, instead of one element per edge: on a board of thousands of edges the page's cost
// grows with its elements, not with the length of their path data. Cells keep each path local,
// so redrawing one edge repaints only around it.

const SVG = 'http://www.w3.org/2000/svg';
/** Side of a cell, in world units. */
const CELL = 1024;

/**
 * The cell of a world point, as the key `set` takes.
 * @param {number} x
 * @param {number} y
 * @returns {string}
 */
export const cellOf = (x, y) => `${Math.floor(x / CELL)},${Math.floor(y / CELL)}`;

/**
 * @typedef {{key: string, color: string|null, el: SVGPathElement|null, members: Map<object, string>}} Group
 */

/**
 * A set of batched shapes drawn in `layer`, each path with the class `cls` and, when a colour
 * is given with a shape, that colour as its fill.
 * @param {Element} layer
 * @param {string} cls
 */
export function createBatch(layer, cls) {
  /** @type {Map<string, Group>} */
  const groups = new Map();
  /** @type {Map<object, Group>} */
  const where = new Map();
  /** @type {Set<Group>} */
  const dirty = new Set();

  /**
   * Puts the shape of `owner` (path data; empty to take it away) in its cell (`cellOf`), in the
   * path of its colour. Drawn at the next `flush`.
   * @param {object} owner
   * @param {string} d
   * @param {string} [cell]
   * @param {string|null} [color]
   */
  function set(owner, d, cell = '', color = null) {
    const key = d ? (color ? `${cell},${color}` : cell) : null;
    const at = where.get(owner);
    if (at && at.key !== key) {
      at.members.delete(owner);
      where.delete(owner);
      dirty.add(at);
    }
    if (key === null) return;
    let group = groups.get(key);
    if (!group) {
      group = { key, color, el: null, members: new Map() };
      groups.set(key, group);
    }
    if (group.members.get(owner) !== d) {
      group.members.set(owner, d);
      dirty.add(group);
    }
    where.set(owner, group);
  }

  /** Writes the paths that changed since the last flush. */
  function flush() {
    for (const group of dirty) {
      if (group.members.size === 0) {
        group.el?.remove();
        if (groups.get(group.key) === group) groups.delete(group.key);
        continue;
      }
      if (!group.el) {
        group.el = /** @type {SVGPathElement} */ (document.createElementNS(SVG, 'path'));
        group.el.setAttribute('class', cls);
        if (group.color) group.el.style.fill = group.color;
        layer.append(group.el);
      }
      group.el.setAttribute('d', [...group.members.values()].join(''));
    }
    dirty.clear();
  }

  /** Takes every shape away at once. */
  function clear() {
    for (const group of groups.values()) group.el?.remove();
    groups.clear();
    where.clear();
    dirty.clear();
  }

  return { set, flush, clear };
}

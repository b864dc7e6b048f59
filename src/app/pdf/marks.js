// Passages already on the board, marked on their pages: which rectangles of which nodes' sources
// fall on a page, clipped to it. Pure: node records in, boxes in PDF space out; how a mark is
// coloured and drawn is the viewer's business.

/**
 * @typedef {{x: number, y: number, w: number, h: number}} Rect in PDF space at scale 1
 * @typedef {{nodeId: string, rect: Rect, color: string, title: string}} Mark
 */

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * A rectangle cut to the page, or null when nothing of it lies on the page (or it is not one).
 * @param {unknown} r
 * @param {{w: number, h: number}} size
 * @returns {Rect|null}
 */
export function clipToPage(r, size) {
  if (!r || typeof r !== 'object') return null;
  const { x, y, w, h } = /** @type {any} */ (r);
  if (![x, y, w, h].every(finite) || w <= 0 || h <= 0) return null;
  const left = Math.max(0, x);
  const top = Math.max(0, y);
  const right = Math.min(size.w, x + w);
  const bottom = Math.min(size.h, y + h);
  return right > left && bottom > top ? { x: left, y: top, w: right - left, h: bottom - top } : null;
}

/**
 * The first line of a node's text, for a mark's tooltip.
 * @param {unknown} text
 */
export function firstLine(text) {
  if (typeof text !== 'string') return '';
  return (text.split('\n').find((line) => line.trim() !== '') ?? '').trim();
}

/**
 * The marks of one page: every rectangle of every node whose source points at this document and
 * page, in board order.
 * @param {Iterable<object>} nodes node records
 * @param {string} docId
 * @param {number} page 1 for the first
 * @param {{w: number, h: number}} size the page in PDF space
 * @param {(node: object) => string} colorOf the colour a node's marks take
 * @returns {Mark[]}
 */
export function pageMarks(nodes, docId, page, size, colorOf) {
  const marks = [];
  for (const node of nodes) {
    const src = node?.source;
    if (!src || src.docId !== docId || src.page !== page || !Array.isArray(src.rects)) continue;
    let color = null;
    for (const r of src.rects) {
      const rect = clipToPage(r, size);
      if (!rect) continue;
      color ??= colorOf(node);
      marks.push({ nodeId: node.id, rect, color, title: firstLine(node.text) });
    }
  }
  return marks;
}

/**
 * How many nodes come from each document.
 * @param {Iterable<object>} nodes
 * @returns {Map<string, number>} by document id
 */
export function countByDocument(nodes) {
  const counts = new Map();
  for (const node of nodes) {
    const id = node?.source?.docId;
    if (typeof id === 'string') counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return counts;
}

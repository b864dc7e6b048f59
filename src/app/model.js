// Where every record of a project is born: one factory per kind and the default style tables.
// Records are plain data; fields are created in a fixed order because project.json keeps it.

/** Default style of a node; every node gets its own copy. */
export const NODE_STYLE = Object.freeze({
  bg: 'var(--bg3)',
  fg: 'var(--text)',
  borderColor: 'var(--border)',
  borderWidth: 1,
  radius: 8,
  fontSize: 13,
  bold: false,
  italic: false,
  underline: false,
  strike: false,
  align: 'left',
  verticalAlign: 'center',
});

/** Default style of an edge; every edge gets its own copy. */
export const EDGE_STYLE = Object.freeze({
  dash: 'solid',
  width: 2,
  color: 'var(--text3)',
  capStart: 'none',
  capEnd: 'arrow',
});

/** Tints of group frames, as "r,g,b" without spaces. */
export const GROUP_COLORS = Object.freeze(['200,169,110', '91,141,217', '76,175,130', '155,127,212', '232,168,56']);

/** Border colour of a node made from a PDF passage: a record value, so the inspector can change it. */
export const FROM_PDF_BORDER = 'rgba(200,169,110,.55)';

const DEFAULT_PROJECT_NAME = 'Progetto senza nome';
/** The name of a group made without one, and shown for a group whose record has none. */
export const DEFAULT_GROUP_NAME = 'Gruppo';
/** Size of a text node: a new note, and any node whose stored size cannot be drawn. */
export const TEXT_NODE_W = 220;
export const TEXT_NODE_H = 90;

/** @returns {string} a fresh random UUID v4, lower case */
function newId() {
  return crypto.randomUUID();
}

/**
 * The given name trimmed, or the fallback when there is none or nothing is left.
 * @param {unknown} name
 * @param {string} fallback
 */
function nameOr(name, fallback) {
  const trimmed = typeof name === 'string' ? name.trim() : '';
  return trimmed === '' ? fallback : trimmed;
}

/**
 * A new project record.
 * @param {string} [name] trimmed; "Progetto senza nome" when missing or blank
 */
export function newProject(name) {
  const now = Date.now();
  return {
    id: newId(),
    name: nameOr(name, DEFAULT_PROJECT_NAME),
    createdAt: now,
    updatedAt: now,
    viewport: { panX: 0, panY: 0, zoom: 1 },
    splitRatio: 0.5,
  };
}

/**
 * A new document record for an imported PDF.
 * @param {string} projectId
 * @param {{name: string}} file the picked file (a File: its name and its bytes)
 * @param {number} pageCount
 * @param {string} [forcedId] the id a waiting reference still names
 */
export function newDocument(projectId, file, pageCount, forcedId) {
  return {
    id: forcedId || newId(),
    projectId,
    // One ".pdf" off the end, in any case; nothing else, not even blanks.
    name: String(file.name).replace(/\.pdf$/i, ''),
    blob: file,
    pageCount,
    addedAt: Date.now(),
  };
}

/**
 * A new node: a text box, a note from a PDF passage, or an image.
 * @param {string} projectId
 * @param {{x: number, y: number, text?: string, source?: object|null, image?: {dataUrl: string, w: number, h: number}|null}} at position and content
 */
export function newNode(projectId, { x, y, text = '', source = null, image = null }) {
  const style = { ...NODE_STYLE };
  if (source) style.borderColor = FROM_PDF_BORDER;
  return {
    id: newId(),
    projectId,
    x,
    y,
    w: image ? image.w : TEXT_NODE_W,
    h: image ? image.h : TEXT_NODE_H,
    text,
    source,
    image,
    style,
  };
}

/**
 * A new edge from one node to another, anchors automatic.
 * @param {string} projectId
 * @param {string} from node id
 * @param {string} to node id
 */
export function newEdge(projectId, from, to) {
  return {
    id: newId(),
    projectId,
    from,
    to,
    style: { ...EDGE_STYLE },
    anchorFrom: null,
    anchorTo: null,
  };
}

/**
 * A new group of nodes with a random tint.
 * @param {string} projectId
 * @param {string[]} nodeIds copied, so the caller's list stays its own
 * @param {string} [name] trimmed; "Gruppo" when missing or blank
 */
export function newGroup(projectId, nodeIds, name) {
  return {
    id: newId(),
    projectId,
    name: nameOr(name, DEFAULT_GROUP_NAME),
    nodeIds: [...nodeIds],
    color: GROUP_COLORS[Math.floor(Math.random() * GROUP_COLORS.length)],
    createdAt: Date.now(),
  };
}

/**
 * A reference to a passage of a PDF; rectangles in the page's PDF space.
 * @param {string} docId
 * @param {number} page 1 for the first page
 * @param {{x: number, y: number, w: number, h: number}[]} rects
 * @param {string} text trimmed
 */
export function newSourceRef(docId, page, rects, text) {
  return {
    docId,
    page,
    rects: rects.map(({ x, y, w, h }) => ({ x, y, w, h })),
    text: String(text).trim(),
  };
}

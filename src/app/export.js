// Export file: building it, downloading it, naming it, and checking a file picked for import.

import {
  toJSONText,
  EXPORT_FORMAT,
  EXPORT_VERSION,
  MAX_NESTING,
  nestingDepth,
  wellFormedEscapes,
} from './serialize.js';
import { CANVAS_EXTENSION, checkCanvas } from './jsoncanvas.js';

export { toJSONText, EXPORT_FORMAT, EXPORT_VERSION };

/** Note at the top of every export file. */
export const EXPORT_NOTE = 'I file PDF non sono inclusi: si rimettono nel progetto e le fonti tornano a funzionare.';

// A download link that is revoked at once is sometimes read after it is gone.
const REVOKE_DELAY_MS = 1000;

/** Keys of a project carried by an export: no pendingDocs. */
const PROJECT_KEYS = ['id', 'name', 'createdAt', 'updatedAt', 'viewport', 'splitRatio'];
/** Keys of a document carried by an export: no bytes, and no file name, which only means something in its own folder. */
const DOCUMENT_KEYS = ['id', 'name', 'pageCount', 'addedAt'];

function pick(record, keys) {
  const out = {};
  for (const key of keys) out[key] = record[key];
  return out;
}

/**
 * Builds the export object of a project; writes nothing.
 * @param {{project: object, documents?: object[], nodes?: object[], edges?: object[], groups?: object[]}} bundle
 * @returns {object}
 */
export function buildExport({ project, documents = [], nodes = [], edges = [], groups = [] }) {
  return {
    format: EXPORT_FORMAT,
    version: EXPORT_VERSION,
    exportedAt: new Date().toISOString(),
    note: EXPORT_NOTE,
    project: pick(project, PROJECT_KEYS),
    documents: documents.map((d) => pick(d, DOCUMENT_KEYS)),
    nodes: [...nodes],
    edges: [...edges],
    groups: [...groups],
  };
}

/**
 * Serialises an object and starts a download of it as a JSON file.
 * @param {unknown} obj
 * @param {string} filename
 * @returns {string} the address the download is made from, which names it in the host's reports
 */
export function downloadJSON(obj, filename) {
  const blob = new Blob([toJSONText(obj)], { type: 'application/json' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = filename;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_DELAY_MS);
  return url;
}

const two = (n) => String(n).padStart(2, '0');

/**
 * Suggested export file name: "nome-progetto_dd-mm-yyyy.json", local date.
 * @param {string} name the project's name
 * @returns {string}
 */
export function exportFilename(name) {
  const base =
    String(name ?? '')
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-/, '')
      .replace(/-$/, '') || 'progetto';
  const d = new Date();
  return `${base}_${two(d.getDate())}-${two(d.getMonth() + 1)}-${d.getFullYear()}.json`;
}

/** Largest file taken for import, in bytes: the biggest real boards are a few megabytes. */
export const MAX_IMPORT_BYTES = 64 * 1024 * 1024;
/** Longest text of one note taken from an imported file, in characters (a long book chapter). */
export const MAX_NOTE_TEXT = 100000;

// Written by hand: the Italian grouping must not depend on the web view's locale data.
const thousands = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.');

/** @param {{name: string}} file @returns {boolean} whether a picked file is a JSON Canvas file, by its name */
export const isCanvasFile = (file) =>
  String(file?.name ?? '')
    .toLowerCase()
    .endsWith(CANVAS_EXTENSION);

/**
 * Reads a file picked for import as JSON text, under the same limits as a project file (size
 * before reading, nesting before parsing). Fails with an Error whose message is meant for the user.
 * @param {{name: string, size?: number, text: () => Promise<string>}} file
 * @returns {Promise<unknown>}
 */
async function readImportJSON(file) {
  const quoted = `"${file.name}"`;
  if (typeof file.size === 'number' && file.size > MAX_IMPORT_BYTES) {
    throw new Error(`${quoted} è troppo grande per essere importato: il limite è ${MAX_IMPORT_BYTES / 1048576} MB`);
  }
  let text;
  try {
    text = await file.text();
  } catch {
    text = null;
  }
  // Counted on the text, before parsing builds anything.
  if (typeof text === 'string' && nestingDepth(text, MAX_NESTING) > MAX_NESTING) {
    throw new Error(`${quoted} ha dati annidati oltre ${MAX_NESTING} livelli: non è un progetto TRAMELOT`);
  }
  try {
    if (typeof text !== 'string') throw new TypeError('unreadable');
    return JSON.parse(wellFormedEscapes(text));
  } catch {
    // A file that cannot even be read gets the same answer as one that is not JSON.
    throw new Error(`${quoted} non è un file JSON leggibile`);
  }
}

/**
 * Reads and checks a JSON Canvas file picked for import: the limits of a project file, then the
 * shape of a canvas, and no note longer than MAX_NOTE_TEXT. Fails with an Error whose message is
 * meant for the user.
 * @param {{name: string, size?: number, text: () => Promise<string>}} file
 * @returns {Promise<{nodes?: unknown[], edges?: unknown[]}>}
 */
export async function parseCanvasImport(file) {
  const data = await readImportJSON(file);
  checkCanvas(data, file.name);
  const canvas = /** @type {{nodes?: unknown[], edges?: unknown[]}} */ (data);
  for (const node of canvas.nodes ?? []) {
    const n = /** @type {any} */ (node);
    const length = Math.max(...['text', 'file', 'url'].map((k) => (typeof n?.[k] === 'string' ? n[k].length : 0)));
    if (length > MAX_NOTE_TEXT) {
      throw new Error(
        `"${file.name}" ha una nota di ${thousands(length)} caratteri: il limite è ${thousands(MAX_NOTE_TEXT)}`,
      );
    }
  }
  return canvas;
}

/**
 * Reads and checks a file picked for import. Fails with an Error whose message is
 * meant for the user. The checks run in a fixed order; the first that fails decides.
 * A file over MAX_IMPORT_BYTES, nested deeper than MAX_NESTING or with a note longer than
 * MAX_NOTE_TEXT is refused whole: one of them froze the window at every start, and a note is
 * never cut short behind the user's back.
 * @param {{name: string, size?: number, text: () => Promise<string>}} file
 * @returns {Promise<object>} the parsed object, `documents` an empty list when missing
 */
export async function parseImport(file) {
  const quoted = `"${file.name}"`;
  const data = /** @type {any} */ (await readImportJSON(file));
  if (data === null || typeof data !== 'object' || data.format !== EXPORT_FORMAT) {
    throw new Error(`${quoted} non è un progetto TRAMELOT`);
  }
  // Only a number or a text names a version: converting anything else can throw (an object
  // whose toString is not a function), and it names none.
  const version = typeof data.version === 'number' || typeof data.version === 'string' ? Number(data.version) : NaN;
  if (version > EXPORT_VERSION) {
    throw new Error('Il file viene da una versione più recente di TRAMELOT');
  }
  // An object or a list is accepted; any scalar or a missing key is not.
  if (data.project === null || typeof data.project !== 'object') {
    throw new Error('Il file è incompleto: manca "project"');
  }
  // Lists are checked by type: an object in their place would pass here and
  // break the rebuild halfway, leaving an empty project behind.
  for (const key of ['nodes', 'edges', 'groups']) {
    if (!Array.isArray(data[key])) throw new Error(`Il file è incompleto o malformato: "${key}"`);
  }
  if (Object.hasOwn(data, 'documents')) {
    if (!Array.isArray(data.documents)) throw new Error('Il file è malformato: "documents"');
  } else {
    data.documents = [];
  }
  for (const node of data.nodes) {
    const length = typeof node?.text === 'string' ? node.text.length : 0;
    if (length > MAX_NOTE_TEXT) {
      throw new Error(
        `${quoted} ha una nota di ${thousands(length)} caratteri: il limite è ${thousands(MAX_NOTE_TEXT)}`,
      );
    }
  }
  return data;
}

// The host bridge: the only module that knows the host's commands and their argument names.
// It also keeps the projects-folder preference and opens the native folder dialog.

import { MAX_NESTING, nestingDepth, toJSONBytes, wellFormedEscapes } from './serialize.js';

const PROJECTS_DIR_KEY = 'tramelot.projectsDir';
const DIALOG_TITLE = 'Dove vuoi tenere i progetti TRAMELOT?';
const NO_DESKTOP_FILES = 'I progetti su file sono disponibili solo nell’app desktop';
const NO_DESKTOP_DIALOG = 'Disponibile solo nell’app desktop';
const NO_PROJECTS_DIR = 'Nessuna cartella dei progetti configurata';

// Read at call time, so that a page without the host (or a test) can install one later.
const host = () => globalThis.tramelotHost;

/** @returns {boolean} true when the desktop host's bridge is present */
export function isDesktop() {
  return Boolean(host());
}

/** The projects folder preference, in the web view's local storage. */
export const projectsDir = {
  /** @returns {string|null} the stored folder, or null */
  get() {
    return globalThis.localStorage?.getItem(PROJECTS_DIR_KEY) || null;
  },
  /** @param {string|null|undefined} path an empty path or none forgets the folder */
  set(path) {
    const storage = globalThis.localStorage;
    if (!storage) return;
    if (path) storage.setItem(PROJECTS_DIR_KEY, path);
    else storage.removeItem(PROJECTS_DIR_KEY);
  },
  /** @returns {boolean} true once the user has chosen a folder */
  isSet() {
    return projectsDir.get() !== null;
  },
};

/**
 * Asks the user for the projects folder with the host's native dialog and stores it.
 * @returns {Promise<string|null>} the chosen path, or null when cancelled (nothing changes)
 */
export async function chooseProjectsDir() {
  if (!isDesktop()) throw new Error(NO_DESKTOP_DIALOG);
  let path = await host().dialog.open({ directory: true, multiple: false, title: DIALOG_TITLE });
  if (Array.isArray(path)) path = path[0];
  if (typeof path !== 'string' || path === '') return null;
  projectsDir.set(path);
  return path;
}

/**
 * Invokes a host command on the stored projects folder.
 * Fails with the host's own message, or before reaching it when there is no host or no folder.
 */
async function invoke(command, args) {
  if (!isDesktop()) throw new Error(NO_DESKTOP_FILES);
  const root = projectsDir.get();
  if (!root) throw new Error(NO_PROJECTS_DIR);
  return host().core.invoke(command, { root, ...args });
}

/** Bytes as the bridge wants them: a Uint8Array crosses as raw bytes, not as a list of numbers. */
async function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (typeof Blob !== 'undefined' && data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
  return Uint8Array.from(data);
}

/**
 * @returns {Promise<Array<{slug: string, id: string, name: string, updatedAt: number, docCount: number, nodeCount: number}>>}
 *   the summaries of every project, most recently updated first
 */
export function listProjects() {
  return invoke('list_projects', {});
}

/**
 * @param {string} slug
 * @returns {Promise<object>} the parsed content of the project's project.json
 */
export async function readProject(slug) {
  const text = await invoke('read_project', { slug });
  // Refused before parsing: every later save of such a project would fail.
  if (typeof text === 'string' && nestingDepth(text, MAX_NESTING) > MAX_NESTING) {
    throw new Error(`Impossibile aprire il progetto ${slug}: ha dati annidati oltre ${MAX_NESTING} livelli`);
  }
  try {
    // Lone surrogates read as U+FFFD, as the host lists them and the store writes them.
    return JSON.parse(wellFormedEscapes(text));
  } catch {
    // Changed on disk since it was listed (a half-synchronised copy): say so in the host's words.
    throw new Error(`Impossibile leggere il progetto ${slug}: il file non è JSON leggibile`);
  }
}

/**
 * @param {string} slug
 * @param {string} file a name returned by writePdf
 * @returns {Promise<Blob>} the PDF, media type application/pdf
 */
export async function readPdfBlob(slug, file) {
  const bytes = await invoke('read_pdf', { slug, file });
  return new Blob([await asBytes(bytes)], { type: 'application/pdf' });
}

/**
 * Creates the folder of a new project; the host picks a free name.
 * @param {string} name
 * @returns {Promise<string>} the slug actually used
 */
export function createProject(name) {
  return invoke('create_project', { name });
}

/**
 * Replaces the project's project.json with the serialised object. The text travels as its
 * UTF-8 bytes, raw, so that a large project is not spelt out once more inside a message.
 * @param {string} slug
 * @param {object|Uint8Array} data the project object, or its text form already made (toJSONBytes)
 * @returns {Promise<void>}
 */
export async function writeProject(slug, data) {
  const json = data instanceof Uint8Array ? data : toJSONBytes(data);
  await invoke('write_project', { slug, json });
}

/**
 * Stores a PDF in the project's pdf folder; the host picks a free file name.
 * @param {string} slug
 * @param {string} name the document's name
 * @param {Uint8Array|ArrayBuffer|Blob|number[]} bytes
 * @returns {Promise<string>} the file name actually used
 */
export async function writePdf(slug, name, bytes) {
  return invoke('write_pdf', { slug, name, bytes: await asBytes(bytes) });
}

/**
 * Deletes the project's folder with everything in it.
 * @param {string} slug
 * @returns {Promise<void>}
 */
export async function deleteProject(slug) {
  await invoke('delete_project', { slug });
}

/**
 * Renames the project's folder to follow its name (best effort on the host's side).
 * @param {string} slug
 * @param {string} name
 * @returns {Promise<string>} the slug the project has afterwards
 */
export function renameProject(slug, name) {
  return invoke('rename_project', { slug, name });
}

/**
 * The recognised text kept beside a PDF of the project.
 * @param {string} slug @param {string} file the PDF's file name
 * @returns {Promise<string|null>} its content; null when there is none
 */
export function readOcr(slug, file) {
  return invoke('read_ocr', { slug, file });
}

/**
 * Replaces the recognised text kept beside a PDF, in one step; refused when the PDF is gone.
 * @param {string} slug @param {string} file @param {string} json
 * @returns {Promise<void>}
 */
export async function writeOcr(slug, file, json) {
  await invoke('write_ocr', { slug, file, json });
}

/** Removes the recognised text kept beside a PDF; nothing when there is none. @returns {Promise<void>} */
export async function deleteOcr(slug, file) {
  await invoke('delete_ocr', { slug, file });
}

/**
 * Copies the recognised text kept beside a PDF to the copy of that PDF in another project.
 * @returns {Promise<boolean>} whether there was one to copy
 */
export function copyOcr(slug, file, toSlug, toFile) {
  return invoke('copy_ocr', { slug, file, toSlug, toFile });
}

/**
 * Whether recognition can run in these languages, and the message to show when it cannot.
 * @param {string} [langs]
 * @returns {Promise<{available: boolean, langs: string, message: string|null}>}
 */
export function recognitionStatus(langs) {
  if (!isDesktop()) return Promise.resolve({ available: false, langs: langs ?? '', message: NO_DESKTOP_DIALOG });
  return host().core.invoke('recognition_status', langs ? { langs } : {});
}

/**
 * Recognises the text of one page image of grey pixels, one byte a pixel, rows `width` apart.
 * @param {{id: string, width: number, height: number, langs?: string, dpi?: number}} page
 * @param {Uint8Array} pixels
 * @returns {Promise<{width: number, height: number, lines: any[], words: any[]}>} fails with
 *   "Riconoscimento annullato" when cancelled by its id
 */
export function recognizePage({ id, width, height, langs, dpi }, pixels) {
  if (!isDesktop()) return Promise.reject(new Error(NO_DESKTOP_DIALOG));
  const args = { id, width, height, stride: width, format: 'grey', pixels };
  if (langs) args.langs = langs;
  if (dpi) args.dpi = dpi;
  return host().core.invoke('recognize_page', args);
}

/** Stops a recognition under way or waiting, by its id. @param {string} id @returns {Promise<boolean>} */
export function cancelRecognition(id) {
  if (!isDesktop()) return Promise.resolve(false);
  return host().core.invoke('cancel_recognition', { id });
}

// The store's memory: the index of summaries and the cache of loaded projects.
// Glossary: `indice` the index, `aperti` the cache, `voce` a loaded project, `coda` its write
// queue, `carica` load, `esigi` strict load.

import * as fsapi from '../fsapi.js';

/**
 * A loaded project.
 * @typedef {object} Voce
 * @property {string} slug folder name; changes when the project is renamed
 * @property {object} project the full project record
 * @property {Map<string, object>} documents
 * @property {Map<string, object>} nodes
 * @property {Map<string, object>} edges
 * @property {Map<string, object>} groups
 * @property {ReturnType<typeof setTimeout>|null} timer pending write-behind
 * @property {Promise<void>} coda tail of the write queue; never rejects
 * @property {boolean} removed set once the project is removed, so queued jobs skip it
 * @property {boolean} writeFailed a background write failed and no write has succeeded since
 */

/** The child collections, in file order. */
export const COLLECTIONS = ['documents', 'nodes', 'edges', 'groups'];

/** @type {Map<string, object>|null} project id → summary; absent until first needed */
let indice = null;
/** @type {Map<string, Voce>} project id → loaded project, in load order */
export const aperti = new Map();
/** @type {Map<string, Promise<Voce|null>>} loads under way, so one project is read once */
const loading = new Map();

/**
 * Rebuilds the index from the host's list.
 * @returns {Promise<object[]>} the summaries in the host's order
 */
export async function rebuildIndice() {
  const list = await fsapi.listProjects();
  indice = new Map(list.map((s) => [s.id, s]));
  return list;
}

/** @returns {Promise<Map<string, object>>} the index, built when there is none yet */
export async function ensureIndice() {
  if (!indice) await rebuildIndice();
  return indice;
}

/** @returns {Map<string, object>|null} the index as it is, without building it */
export function currentIndice() {
  return indice;
}

/**
 * A fresh cache entry.
 * @param {string} slug
 * @param {object} project
 * @param {{documents?: unknown, nodes?: unknown, edges?: unknown, groups?: unknown}} [lists]
 * @returns {Voce}
 */
export function newVoce(slug, project, lists = {}) {
  const voce = { slug, project, timer: null, coda: Promise.resolve(), removed: false, writeFailed: false };
  for (const key of COLLECTIONS) {
    const list = Array.isArray(lists[key]) ? lists[key] : [];
    voce[key] = new Map(list.map((r) => [r.id, r]));
  }
  return voce;
}

/**
 * Loads a project into the cache (once).
 * @param {string} id
 * @returns {Promise<Voce|null>} null when the id is not in the index
 */
export function carica(id) {
  const cached = aperti.get(id);
  if (cached) return Promise.resolve(cached);
  let pending = loading.get(id);
  if (!pending) {
    pending = readVoce(id).finally(() => loading.delete(id));
    loading.set(id, pending);
  }
  return pending;
}

async function readVoce(id) {
  const summary = (await ensureIndice()).get(id);
  if (!summary) return null;
  const data = await fsapi.readProject(summary.slug);
  // Added meanwhile (a project is added under an id the index did not know yet).
  if (aperti.has(id)) return aperti.get(id);
  const voce = newVoce(summary.slug, data.project, data);
  aperti.set(id, voce);
  return voce;
}

/**
 * Strict load for operations that store something.
 * @param {string} id
 * @returns {Promise<Voce>}
 */
export async function esigi(id) {
  const voce = await carica(id);
  if (!voce) throw new Error(`Progetto ${id} non trovato su disco`);
  return voce;
}

/**
 * Finds a record among the loaded projects; never reads the disk.
 * @param {'documents'|'nodes'|'edges'|'groups'} collection
 * @param {string} id
 * @returns {{voce: Voce, record: object}|null} the record and the project holding it
 */
export function findRecord(collection, id) {
  for (const voce of aperti.values()) {
    const record = voce[collection].get(id);
    if (record) return { voce, record };
  }
  return null;
}

/** Forgets everything; timers are the caller's to clear. */
export function clearCache() {
  indice = null;
  aperti.clear();
  loading.clear();
}

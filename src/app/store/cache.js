// The store's memory: the index of summaries and the cache of loaded projects.
// Glossary: `indice` the index, `aperti` the cache, `voce` a loaded project, `coda` its write
// queue, `carica` load, `esigi` strict load.

import * as fsapi from '../fsapi.js';
import { isRecord } from '../plaindata.js';
import { withNewIds } from './copies.js';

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
 * @property {boolean} writeFailed the last write failed: flushAll tries it again
 * @property {boolean} failureReported listeners heard of the failure; a successful write clears it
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
 * Ids of projects whose folder is being deleted. They load as none: a load racing the delete
 * would cache the project again, and its next write would bring the folder back.
 * @type {Set<string>}
 */
export const removing = new Set();

/**
 * Rebuilds the index from the host's list.
 * @returns {Promise<object[]>} the summaries in the host's order
 */
export async function rebuildIndice() {
  let list = await fsapi.listProjects();
  if (new Set(list.map((s) => s.id)).size < list.length) list = await separateCopies(list);
  indice = new Map(list.map((s) => [s.id, s]));
  return list;
}

/** @type {Map<string, Promise<string>>} folder → its new id, while a copy is being given one */
const separating = new Map();

/**
 * The list with every folder that shares its project id with another (a folder copied by hand)
 * given a new id, written into its project.json. The folder the cache already holds under that id
 * keeps it, or else the first listed (the most recently updated). A copy that cannot be written is
 * left out of the list: its card would open, save and delete the other folder.
 * @param {object[]} list summaries in the host's order
 * @returns {Promise<object[]>}
 */
async function separateCopies(list) {
  const keeper = new Map();
  for (const s of list) if (aperti.get(s.id)?.slug === s.slug) keeper.set(s.id, s.slug);
  for (const s of list) if (!keeper.has(s.id)) keeper.set(s.id, s.slug);
  const out = [];
  for (const s of list) {
    if (keeper.get(s.id) === s.slug) {
      out.push(s);
      continue;
    }
    let pending = separating.get(s.slug);
    if (!pending) {
      pending = newIdFor(s.slug, s.id).finally(() => separating.delete(s.slug));
      separating.set(s.slug, pending);
    }
    try {
      out.push({ ...s, id: await pending });
    } catch (err) {
      console.error(err);
    }
  }
  return out;
}

/** Gives the project of `slug` a new id unless it no longer has `id`; resolves with its id. */
async function newIdFor(slug, id) {
  const data = await fsapi.readProject(slug);
  if (!isRecord(data) || !isRecord(data.project)) throw new Error(`${slug}: non è un progetto`);
  if (data.project.id !== id) return data.project.id;
  const fresh = crypto.randomUUID();
  await fsapi.writeProject(slug, withNewIds(data, fresh));
  return fresh;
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
 * The records of one list of a project file, keyed by id, in the file's order. A file written by
 * hand or by another program may hold anything: entries that are not records are skipped; a
 * record without an id of its own (none, not a text, or one an earlier record already has) gets
 * a new one, since under a shared key all but one would vanish at the next write. A record
 * belongs to the project whose file holds it, so its `projectId` is set to that project.
 * @param {unknown} list an array, or an object whose values are the records
 * @param {unknown} projectId
 * @returns {Map<string, object>}
 */
function recordsOf(list, projectId) {
  const map = new Map();
  // A list written as an object keyed by id still holds records: keep them, or the next write
  // would replace them with an empty list.
  const items = Array.isArray(list) ? list : isRecord(list) ? Object.values(list) : [];
  for (const record of items) {
    if (!isRecord(record)) continue;
    if (typeof record.id !== 'string' || record.id === '' || map.has(record.id)) record.id = crypto.randomUUID();
    if (typeof projectId === 'string' && record.projectId !== projectId) record.projectId = projectId;
    map.set(record.id, record);
  }
  return map;
}

/**
 * A fresh cache entry.
 * @param {string} slug
 * @param {object} project
 * @param {{documents?: unknown, nodes?: unknown, edges?: unknown, groups?: unknown}} [lists]
 * @returns {Voce}
 */
export function newVoce(slug, project, lists = {}) {
  const voce = {
    slug,
    project,
    timer: null,
    coda: Promise.resolve(),
    removed: false,
    writeFailed: false,
    failureReported: false,
  };
  for (const key of COLLECTIONS) voce[key] = recordsOf(lists[key], project.id);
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
  if (removing.has(id)) return Promise.resolve(null);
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
  if (removing.has(id)) return null;
  if (!isRecord(data) || !isRecord(data.project)) {
    throw new Error(`Impossibile leggere il progetto ${summary.slug}: il file non è un progetto TRAMELOT`);
  }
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
 * @param {string} [projectId] look in this project only
 * @returns {{voce: Voce, record: object}|null} the record and the project holding it
 */
export function findRecord(collection, id, projectId) {
  const where = projectId === undefined ? aperti.values() : [aperti.get(projectId)].filter(Boolean);
  for (const voce of where) {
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
  removing.clear();
}

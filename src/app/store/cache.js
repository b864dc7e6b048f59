// The store's memory: the index of summaries and the cache of loaded projects.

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
 * @property {boolean} rimosso set once the project is removed, so queued jobs skip it
 * @property {boolean} inErrore a background write failed and no write has succeeded since
 */

/** The child collections, in file order. */
export const COLLEZIONI = ['documents', 'nodes', 'edges', 'groups'];

/** @type {Map<string, object>|null} project id → summary; absent until first needed */
let indice = null;
/** @type {Map<string, Voce>} project id → loaded project, in load order */
export const aperti = new Map();
/** @type {Map<string, Promise<Voce|null>>} loads under way, so one project is read once */
const inCarico = new Map();

/**
 * Rebuilds the index from the host's list.
 * @returns {Promise<object[]>} the summaries in the host's order
 */
export async function costruisciIndice() {
  const list = await fsapi.listProjects();
  indice = new Map(list.map((s) => [s.id, s]));
  return list;
}

/** @returns {Promise<Map<string, object>>} the index, built when there is none yet */
export async function leggiIndice() {
  if (!indice) await costruisciIndice();
  return indice;
}

/** @returns {Map<string, object>|null} the index as it is, without building it */
export function indiceAttuale() {
  return indice;
}

/**
 * A fresh cache entry.
 * @param {string} slug
 * @param {object} project
 * @param {{documents?: unknown, nodes?: unknown, edges?: unknown, groups?: unknown}} [lists]
 * @returns {Voce}
 */
export function nuovaVoce(slug, project, lists = {}) {
  const voce = { slug, project, timer: null, coda: Promise.resolve(), rimosso: false, inErrore: false };
  for (const key of COLLEZIONI) {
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
  let loading = inCarico.get(id);
  if (!loading) {
    loading = leggi(id).finally(() => inCarico.delete(id));
    inCarico.set(id, loading);
  }
  return loading;
}

async function leggi(id) {
  const summary = (await leggiIndice()).get(id);
  if (!summary) return null;
  const data = await fsapi.readProject(summary.slug);
  // Added meanwhile (a project is added under an id the index did not know yet).
  if (aperti.has(id)) return aperti.get(id);
  const voce = nuovaVoce(summary.slug, data.project, data);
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
export function trova(collection, id) {
  for (const voce of aperti.values()) {
    const record = voce[collection].get(id);
    if (record) return { voce, record };
  }
  return null;
}

/** Forgets everything; timers are the caller's to clear. */
export function svuota() {
  indice = null;
  aperti.clear();
  inCarico.clear();
}

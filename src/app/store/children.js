// The four child collections of the loaded projects: documents, nodes, edges, groups.
// Glossary: `aperti` the cache, `voce` a loaded project, `esigi` strict load, `segna` schedule a
// write.

import * as fsapi from '../fsapi.js';
import { aperti, esigi, ensureIndice, findRecord } from './cache.js';
import { enqueue, segna } from './writes.js';

// What the host counts while listing, so the library needs no project loaded.
const INDEX_COUNTS = { documents: 'docCount', nodes: 'nodeCount' };

/** @type {Set<(key: string, id: string) => void>} */
const storedListeners = new Set();

/**
 * Registers a listener told, at the moment of the call, of every put and remove of a record:
 * the collection's key and the record's id. The undo snapshots read only the records it names.
 * @param {(key: string, id: string) => void} listener
 * @returns {() => void} removes the listener
 */
export function onStored(listener) {
  storedListeners.add(listener);
  return () => storedListeners.delete(listener);
}

/** Told before anything is awaited, so a snapshot taken right after a put already sees it. */
function tell(key, id) {
  for (const listener of storedListeners) listener(key, id);
}

/**
 * One child collection of the loaded projects.
 * @param {'documents'|'nodes'|'edges'|'groups'} key
 */
function collection(key) {
  return {
    /**
     * @param {string} projectId
     * @returns {Promise<object[]>} the records in map order; fails for an unknown project
     */
    async listByProject(projectId) {
      return [...(await esigi(projectId))[key].values()];
    },

    /**
     * @param {string} projectId
     * @returns {Promise<number>} the number of records, from the index where it can tell
     */
    async countByProject(projectId) {
      const voce = aperti.get(projectId);
      if (voce) return voce[key].size;
      const field = INDEX_COUNTS[key];
      const summary = field ? (await ensureIndice()).get(projectId) : undefined;
      if (summary) return summary[field];
      return (await esigi(projectId))[key].size;
    },

    /**
     * @param {string} id
     * @param {string} [projectId] look in this project only: a document re-attached to an
     *   imported project keeps the id it has in the project it was exported from
     * @returns {Promise<object|null>} the record from any loaded project; never reads the disk
     */
    async get(id, projectId) {
      return findRecord(key, id, projectId)?.record ?? null;
    },

    /**
     * Stores the record in its project (by `projectId`) and schedules a write.
     * @param {object} record
     * @returns {Promise<object>} the record given
     */
    async put(record) {
      tell(key, record.id);
      const voce = await esigi(record.projectId);
      voce[key].set(record.id, record);
      segna(voce);
      return record;
    },

    /**
     * Removes the record from the loaded project that holds it; nothing when none does.
     * @param {string} id
     * @param {string} [projectId] from this project only (see get)
     * @returns {Promise<void>}
     */
    async remove(id, projectId) {
      tell(key, id);
      const found = findRecord(key, id, projectId);
      if (!found) return;
      found.voce[key].delete(id);
      segna(found.voce);
    },

    /**
     * Puts a loaded project's records in the order of `ids` (the order they are drawn in);
     * records not named keep their order after them. A write is scheduled only when the order
     * changes. A record that was removed and comes back is otherwise kept last.
     * @param {string} projectId
     * @param {string[]} ids
     */
    async order(projectId, ids) {
      const voce = aperti.get(projectId);
      if (!voce) return;
      const held = voce[key];
      const next = [];
      for (const id of ids) if (held.has(id)) next.push([id, held.get(id)]);
      const named = new Set(ids);
      for (const entry of held) if (!named.has(entry[0])) next.push(entry);
      let i = 0;
      let same = true;
      for (const id of held.keys()) if (next[i++][0] !== id) same = false;
      if (same) return;
      held.clear();
      for (const [id, record] of next) held.set(id, record);
      segna(voce);
    },
  };
}

/** @type {WeakMap<object, Promise<void>>} PDF reads under way, so one document is read once */
const pdfReads = new WeakMap();

/**
 * Runs a PDF command in the project's queue, with the slug the project has when the job starts:
 * a rename or a delete queued before it has then ended, so the PDF never lands in a folder that
 * was renamed away or deleted (which would bring it back).
 * @template T
 * @param {import('./cache.js').Voce} voce
 * @param {(slug: string) => Promise<T>} command
 * @returns {Promise<T>} fails when the project was removed meanwhile
 */
function pdfJob(voce, command) {
  return enqueue(voce, () => {
    if (voce.removed) throw new Error(`Progetto ${voce.project.id} non trovato su disco`);
    return command(voce.slug);
  });
}

const baseDocuments = collection('documents');

/**
 * Documents: like the other collections, plus the PDF bytes in `blob` and `file`, and the
 * recognised text of a scanned PDF kept beside its file.
 */
export const documents = {
  ...baseDocuments,

  /**
   * Removes the record; the recognised text kept beside its PDF goes too (the PDF stays).
   * @param {string} id
   * @param {string} [projectId]
   * @returns {Promise<void>}
   */
  async remove(id, projectId) {
    const found = findRecord('documents', id, projectId);
    await baseDocuments.remove(id, projectId);
    const file = found?.record.file;
    if (!file || found.voce.removed) return;
    await pdfJob(found.voce, (slug) => fsapi.deleteOcr(slug, file)).catch((err) => console.error(err));
  },

  /**
   * The recognised text kept beside a document's PDF.
   * @param {string} id @param {string} projectId
   * @returns {Promise<string|null>} null when there is none (or no such document)
   */
  async readOcr(id, projectId) {
    const found = findRecord('documents', id, projectId);
    const file = found?.record.file;
    if (!file) return null;
    return pdfJob(found.voce, (slug) => fsapi.readOcr(slug, file));
  },

  /**
   * Keeps the recognised text beside a document's PDF, in the project's queue. Nothing is written
   * once the document has left the project, or the project was removed, meanwhile.
   * @param {string} id @param {string} projectId @param {string} json
   * @returns {Promise<boolean>} whether it was written
   */
  async writeOcr(id, projectId, json) {
    const found = findRecord('documents', id, projectId);
    const file = found?.record.file;
    if (!file) return false;
    const { voce, record } = found;
    return enqueue(voce, async () => {
      if (voce.removed || voce.documents.get(id) !== record) return false;
      await fsapi.writeOcr(voce.slug, file, json);
      return true;
    });
  },

  /**
   * The document record; its PDF bytes are read from disk at the first get and stay
   * attached to the record.
   * @param {string} id
   * @param {string} [projectId] look in this project only
   * @returns {Promise<object|null>}
   */
  async get(id, projectId) {
    const found = findRecord('documents', id, projectId);
    if (!found) return null;
    const { voce, record } = found;
    if (!record.blob && record.file) {
      let reading = pdfReads.get(record);
      if (!reading) {
        reading = pdfJob(voce, (slug) => fsapi.readPdfBlob(slug, record.file)).then((blob) => {
          record.blob = blob;
        });
        pdfReads.set(record, reading);
        reading.catch(() => pdfReads.delete(record));
      }
      await reading;
    }
    return record;
  },

  /**
   * Stores a document, first making sure its PDF is in this project's pdf folder: new bytes
   * are written; a record copied from another project, named by `from`, has its file copied
   * over from that project's folder. The host names the file; the record's `file` takes that
   * name.
   * @param {object} record
   * @param {{from?: string}} [options] `from`: the id of the project the record was copied from.
   *   Only that project's folder is read: another project may well hold a different PDF under
   *   the same file name.
   * @returns {Promise<object>} the record given
   */
  async put(record, { from } = {}) {
    tell('documents', record.id);
    const voce = await esigi(record.projectId);
    const held = voce.documents.get(record.id);
    if (record.file && held && record.file === held.file) {
      // Already this project's and on disk: only the metadata changes.
    } else if (record.blob) {
      // A copy whose bytes were already read still comes from its project's file.
      const source = record.file && from !== undefined ? await copySource(voce, record.file, from) : null;
      const old = record.file;
      record.file = await pdfJob(voce, (slug) => fsapi.writePdf(slug, record.name, record.blob));
      if (source) await copyOcr(source, old, voce, record.file);
    } else if (record.file) {
      const source = await copySource(voce, record.file, from);
      if (source) {
        const old = record.file;
        const blob = await pdfJob(source, (slug) => fsapi.readPdfBlob(slug, old));
        record.file = await pdfJob(voce, (slug) => fsapi.writePdf(slug, record.name, blob));
        await copyOcr(source, old, voce, record.file);
      }
    }
    voce.documents.set(record.id, record);
    segna(voce);
    return record;
  },
};

/**
 * The loaded project whose folder holds the PDF of a copied record: the project named by the
 * caller when it holds that file; without a name, the one other loaded project that holds it,
 * and none when several do, since the wrong one would give the copy another PDF.
 * @param {import('./cache.js').Voce} voce the project the record goes into
 * @param {string} file
 * @param {string|undefined} from
 * @returns {Promise<import('./cache.js').Voce|null>}
 */
async function copySource(voce, file, from) {
  const holds = (other) => [...other.documents.values()].some((d) => d.file === file);
  if (from !== undefined) {
    const named = await esigi(from);
    return named !== voce && holds(named) ? named : null;
  }
  const holders = [...aperti.values()].filter((other) => other !== voce && holds(other));
  return holders.length === 1 ? holders[0] : null;
}

/**
 * Copies the recognised text kept beside a PDF to its copy in another project: the same bytes
 * need no second recognition. A failure only means recognising again, so it is logged.
 * @param {import('./cache.js').Voce} source @param {string} file
 * @param {import('./cache.js').Voce} voce @param {string} toFile
 */
async function copyOcr(source, file, voce, toFile) {
  await pdfJob(voce, (slug) => fsapi.copyOcr(source.slug, file, slug, toFile)).catch((err) => console.error(err));
}

/** Nodes of the loaded projects. */
export const nodes = collection('nodes');
/** Edges of the loaded projects. */
export const edges = collection('edges');
/** Groups of the loaded projects. */
export const groups = collection('groups');

// The four child collections of the loaded projects: documents, nodes, edges, groups.

import * as fsapi from '../fsapi.js';
import { aperti, esigi, ensureIndice, findRecord } from './cache.js';
import { segna } from './writes.js';

// What the host counts while listing, so the library needs no project loaded.
const INDEX_COUNTS = { documents: 'docCount', nodes: 'nodeCount' };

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
     * @returns {Promise<object|null>} the record from any loaded project; never reads the disk
     */
    async get(id) {
      return findRecord(key, id)?.record ?? null;
    },

    /**
     * Stores the record in its project (by `projectId`) and schedules a write.
     * @param {object} record
     * @returns {Promise<object>} the record given
     */
    async put(record) {
      const voce = await esigi(record.projectId);
      voce[key].set(record.id, record);
      segna(voce);
      return record;
    },

    /**
     * Removes the record from the loaded project that holds it; nothing when none does.
     * @param {string} id
     * @returns {Promise<void>}
     */
    async remove(id) {
      const found = findRecord(key, id);
      if (!found) return;
      found.voce[key].delete(id);
      segna(found.voce);
    },
  };
}

/** @type {WeakMap<object, Promise<void>>} PDF reads under way, so one document is read once */
const pdfReads = new WeakMap();

/** Documents: like the other collections, plus the PDF bytes in `blob` and `file`. */
export const documents = {
  ...collection('documents'),

  /**
   * The document record; its PDF bytes are read from disk at the first get and stay
   * attached to the record.
   * @param {string} id
   * @returns {Promise<object|null>}
   */
  async get(id) {
    const found = findRecord('documents', id);
    if (!found) return null;
    const { voce, record } = found;
    if (!record.blob && record.file) {
      let reading = pdfReads.get(record);
      if (!reading) {
        reading = fsapi.readPdfBlob(voce.slug, record.file).then((blob) => {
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
   * Stores a document, first making sure its PDF is in this project's pdf folder:
   * new bytes are written, a file copied from another loaded project is copied over.
   * The host names the file; the record's `file` takes that name.
   * @param {object} record
   * @returns {Promise<object>} the record given
   */
  async put(record) {
    const voce = await esigi(record.projectId);
    const held = voce.documents.get(record.id);
    if (record.file && held && record.file === held.file) {
      // Already this project's and on disk: only the metadata changes.
    } else if (record.blob) {
      record.file = await fsapi.writePdf(voce.slug, record.name, record.blob);
    } else if (record.file) {
      const source = [...aperti.values()].find(
        (other) => other !== voce && [...other.documents.values()].some((d) => d.file === record.file),
      );
      if (source) {
        const blob = await fsapi.readPdfBlob(source.slug, record.file);
        record.file = await fsapi.writePdf(voce.slug, record.name, blob);
      }
    }
    voce.documents.set(record.id, record);
    segna(voce);
    return record;
  },
};

/** Nodes of the loaded projects. */
export const nodes = collection('nodes');
/** Edges of the loaded projects. */
export const edges = collection('edges');
/** Groups of the loaded projects. */
export const groups = collection('groups');


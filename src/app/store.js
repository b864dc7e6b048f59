// The project store: a small record database over project folders. Changes land in a
// cache in memory and reach project.json after a quiet period; no other module touches
// the disk.

import * as fsapi from './fsapi.js';
import {
  aperti,
  carica,
  costruisciIndice,
  esigi,
  indiceAttuale,
  leggiIndice,
  nuovaVoce,
  svuota,
  trova,
} from './store/cache.js';
import {
  ATTESA,
  annullaTimer,
  dimenticaAscoltatori,
  flushAll,
  flushAndWait,
  inCoda,
  onWriteFailure,
  scrivi,
  segna,
} from './store/writes.js';

export { ATTESA, flushAll, flushAndWait, onWriteFailure };

const LAST_PROJECT_KEY = 'tramelot.lastProjectId';

/** The project collection. Records handed out are the cached objects themselves. */
export const projects = {
  /**
   * Rebuilds the index from the host's list.
   * @returns {Promise<object[]>} summaries (not full records), most recently updated first
   */
  list() {
    return costruisciIndice();
  },

  /**
   * @param {string} id
   * @returns {Promise<object|null>} the full project record, loading it when needed
   */
  async get(id) {
    return (await carica(id))?.project ?? null;
  },

  /**
   * Creates the project's folder and writes its project.json at once: a folder
   * without one is not listed, and the project would vanish from the library.
   * @param {object} project a record from newProject
   * @returns {Promise<object>} the record given
   */
  async add(project) {
    const slug = await fsapi.createProject(project.name);
    const voce = nuovaVoce(slug, { ...project });
    aperti.set(project.id, voce);
    await scrivi(voce);
    await costruisciIndice();
    return project;
  },

  /**
   * Merges the given fields into the cached record and sets updatedAt; a new name
   * renames the folder and writes at once, anything else is written after the quiet
   * period. The object passed in is not changed.
   * @param {object} project at least `id`; a summary with a new name is how renaming is done
   * @returns {Promise<object>} the new cached record
   */
  async put(project) {
    const voce = await esigi(project.id);
    const renamed = project.name !== undefined && project.name !== voce.project.name;
    // Merge: a summary put whole would otherwise erase viewport and splitRatio.
    voce.project = { ...voce.project, ...project, updatedAt: Date.now() };
    if (renamed) {
      // A pending write would go to the old folder.
      annullaTimer(voce);
      try {
        // Through the queue, so no write can address the old folder after it is renamed.
        await inCoda(voce, async () => {
          voce.slug = await fsapi.renameProject(voce.slug, project.name);
        });
      } catch (err) {
        // The cached record already has the new name: keep it on its way to disk.
        segna(voce);
        throw err;
      }
      await scrivi(voce);
    } else {
      segna(voce);
    }
    const summary = indiceAttuale()?.get(project.id);
    if (summary) {
      summary.slug = voce.slug;
      summary.name = voce.project.name;
      summary.updatedAt = voce.project.updatedAt;
    }
    return voce.project;
  },

  /**
   * Deletes the project's folder with everything in it, PDFs included.
   * @param {string} id
   * @returns {Promise<void>}
   */
  async remove(id) {
    const voce = aperti.get(id);
    const slug = voce ? voce.slug : (await leggiIndice()).get(id)?.slug;
    if (voce) {
      // Before the delete: a timer firing afterwards would create the folder again.
      annullaTimer(voce);
      voce.rimosso = true;
      aperti.delete(id);
    }
    if (slug !== undefined) {
      if (voce) await inCoda(voce, () => fsapi.deleteProject(slug));
      else await fsapi.deleteProject(slug);
    }
    await costruisciIndice();
  },
};

// What the host counts while listing, so the library needs no project loaded.
const CONTATORI = { documents: 'docCount', nodes: 'nodeCount' };

/**
 * One child collection of the loaded projects.
 * @param {'documents'|'nodes'|'edges'|'groups'} key
 */
function collezione(key) {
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
      const field = CONTATORI[key];
      const summary = field ? (await leggiIndice()).get(projectId) : undefined;
      if (summary) return summary[field];
      return (await esigi(projectId))[key].size;
    },

    /**
     * @param {string} id
     * @returns {Promise<object|null>} the record from any loaded project; never reads the disk
     */
    async get(id) {
      return trova(key, id)?.record ?? null;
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
      const found = trova(key, id);
      if (!found) return;
      found.voce[key].delete(id);
      segna(found.voce);
    },
  };
}

/** @type {WeakMap<object, Promise<void>>} PDF reads under way, so one document is read once */
const letture = new WeakMap();

/** Documents: like the other collections, plus the PDF bytes in `blob` and `file`. */
export const documents = {
  ...collezione('documents'),

  /**
   * The document record; its PDF bytes are read from disk at the first get and stay
   * attached to the record.
   * @param {string} id
   * @returns {Promise<object|null>}
   */
  async get(id) {
    const found = trova('documents', id);
    if (!found) return null;
    const { voce, record } = found;
    if (!record.blob && record.file) {
      let reading = letture.get(record);
      if (!reading) {
        reading = fsapi.readPdfBlob(voce.slug, record.file).then((blob) => {
          record.blob = blob;
        });
        letture.set(record, reading);
        reading.catch(() => letture.delete(record));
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
export const nodes = collezione('nodes');
/** Edges of the loaded projects. */
export const edges = collezione('edges');
/** Groups of the loaded projects. */
export const groups = collezione('groups');

/** The project open when the application was last left. */
export const lastProjectId = {
  /** @returns {string|null} */
  get() {
    return globalThis.localStorage?.getItem(LAST_PROJECT_KEY) || null;
  },
  /** @param {string|null|undefined} id an empty id or none removes the key */
  set(id) {
    const storage = globalThis.localStorage;
    if (!storage) return;
    if (id) storage.setItem(LAST_PROJECT_KEY, id);
    else storage.removeItem(LAST_PROJECT_KEY);
  },
};

/**
 * Saves on the way out: closing starts flushAll without waiting (closing does not
 * wait), hiding runs it with time to finish, and the host calls tramelotFlush before
 * it closes the window and waits for what it returns.
 * @param {{addEventListener: Function}} win the window
 * @param {{addEventListener: Function, visibilityState: string}} [doc] its document
 */
export function installaChiusura(win, doc = win.document) {
  const flush = () => {
    flushAll();
  };
  win.addEventListener('beforeunload', flush);
  win.addEventListener('pagehide', flush);
  doc?.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'hidden') flush();
  });
  win.tramelotFlush = flushAndWait;
}

if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  installaChiusura(window);
}

/** Test only: forgets the cache, the index, pending timers and listeners. */
export function _resetForTests() {
  for (const voce of aperti.values()) annullaTimer(voce);
  svuota();
  dimenticaAscoltatori();
}

// The project store: a small record database over project folders. Changes land in a
// cache in memory and reach project.json after a quiet period; no other module touches
// the disk.
// Glossary: `voce` a loaded project, `aperti` the cache, `carica`/`esigi` load and strict
// load, `segna` schedule a write, `scrivi` write now, `ATTESA` the quiet period.

import * as fsapi from './fsapi.js';
import {
  aperti,
  carica,
  clearCache,
  currentIndice,
  ensureIndice,
  esigi,
  newVoce,
  rebuildIndice,
  removing,
} from './store/cache.js';
import {
  ATTESA,
  cancelTimer,
  clearFailureListeners,
  enqueue,
  flushAll,
  flushAndWait,
  onWriteFailure,
  scrivi,
  segna,
} from './store/writes.js';

export { ATTESA, flushAll, flushAndWait, onWriteFailure };
export { documents, nodes, edges, groups } from './store/children.js';

const LAST_PROJECT_KEY = 'tramelot.lastProjectId';

/** The project collection. Records handed out are the cached objects themselves. */
export const projects = {
  /**
   * Rebuilds the index from the host's list.
   * @returns {Promise<object[]>} summaries (not full records), most recently updated first
   */
  list() {
    return rebuildIndice();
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
    const voce = newVoce(slug, { ...project });
    aperti.set(project.id, voce);
    await scrivi(voce);
    await rebuildIndice();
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
      cancelTimer(voce);
      try {
        // Through the queue, so no write can address the old folder after it is renamed.
        await enqueue(voce, async () => {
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
    const summary = currentIndice()?.get(project.id);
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
    const slug = voce ? undefined : (await ensureIndice()).get(id)?.slug;
    removing.add(id);
    try {
      if (voce) {
        // Before the delete: a timer firing afterwards would create the folder again.
        cancelTimer(voce);
        voce.removed = true;
        aperti.delete(id);
      }
      // A cached project's slug is read when the delete starts: a rename queued before it
      // has moved the folder by then.
      if (voce) await enqueue(voce, () => fsapi.deleteProject(voce.slug));
      else if (slug !== undefined) await fsapi.deleteProject(slug);
      await rebuildIndice();
    } finally {
      removing.delete(id);
    }
  },
};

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
export function installFlushOnClose(win, doc = win.document) {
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
  installFlushOnClose(window);
}

/** Test only: forgets the cache, the index, pending timers and listeners. */
export function _resetForTests() {
  for (const voce of aperti.values()) cancelTimer(voce);
  clearCache();
  clearFailureListeners();
}

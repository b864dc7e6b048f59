// Exporting the open project to one JSON file. The host's save dialog asks where; the file chosen
// is remembered for the project, so that the next export of the same project replaces it without
// asking again. Without the host's save dialog the export is a download.

import * as nodeView from '../canvas/node.js';
import * as edgeView from '../canvas/edge.js';
import { buildExport, downloadJSON, exportFilename, toJSONText } from '../export.js';
import { documents } from '../store.js';
import { toast } from '../ui/toast.js';
import { state } from './state.js';

const DONE = 'Progetto esportato';
const DIALOG_TITLE = 'Esporta il progetto';

/** @type {{handle: string, projectId: string}|null} the file of the last save dialog, in memory only */
let remembered = null;

/**
 * The host's save dialog and writer, when the bridge has them.
 * @returns {{pick: (name: string) => Promise<string|null>, write: (handle: string, text: string) => Promise<void>}|null}
 */
function hostSave() {
  const host = globalThis.tramelotHost;
  if (typeof host?.dialog?.save !== 'function' || typeof host?.file?.write !== 'function') return null;
  return {
    pick: (name) => host.dialog.save({ suggestedName: name, title: DIALOG_TITLE }),
    write: (handle, text) => host.file.write(handle, text),
  };
}

/** How long a download may take to reach the host before the export is given up, in ms. */
export const DOWNLOAD_START_LIMIT = 10000;

/**
 * Starts a download of the export. Under the host, which saves downloads through its own dialog,
 * waits for it to say how this download (known by its address) ended: cancelled, or failed on
 * disk, which rejects. A download the host has not seen start within DOWNLOAD_START_LIMIT
 * rejects too; once started, the wait lasts as long as the user's save dialog.
 * @returns {Promise<'finished'|'cancelled'>}
 */
export function downloadExport(data, name) {
  if (!globalThis.tramelotHost) {
    downloadJSON(data, name);
    return Promise.resolve('finished');
  }
  let url = null;
  let listener;
  let timer;
  const ended = new Promise((resolve, reject) => {
    listener = (e) => {
      const detail = /** @type {CustomEvent} */ (e).detail ?? {};
      if (url === null || detail.uri !== url) return; // another download's report
      if (detail.outcome === 'started') return clearTimeout(timer);
      if (detail.outcome === 'failed') reject(new Error(`Esportazione non riuscita: ${detail.message}`));
      else resolve(detail.outcome === 'cancelled' ? 'cancelled' : 'finished');
    };
    window.addEventListener('tramelot:download', listener);
    timer = setTimeout(
      () => reject(new Error('Esportazione non riuscita: il download non è partito')),
      DOWNLOAD_START_LIMIT,
    );
  });
  url = downloadJSON(data, name);
  return ended.finally(() => {
    clearTimeout(timer);
    window.removeEventListener('tramelot:download', listener);
  });
}

/**
 * Writes an export's text where the user wants it. The first save of a project asks where;
 * the next ones replace that file, unless `askAgain`. A dialog that fails falls back to the
 * download. A write that fails forgets the file, so the next save asks again, and rejects with
 * an Italian message.
 * @param {string} text
 * @param {string} name the suggested file name
 * @param {string} projectId
 * @param {{askAgain?: boolean, save?: ReturnType<typeof hostSave>, download: () => Promise<'finished'|'cancelled'>}} how
 * @returns {Promise<'saved'|'cancelled'|'downloaded'>}
 */
export async function saveExport(text, name, projectId, { askAgain = false, save = hostSave(), download }) {
  if (askAgain || remembered?.projectId !== projectId) remembered = null;
  const downloaded = async () => ((await download()) === 'cancelled' ? 'cancelled' : 'downloaded');
  if (!save) return downloaded();
  let handle = remembered?.handle ?? null;
  if (!handle) {
    try {
      handle = await save.pick(name);
    } catch (err) {
      // The download still brings the file out, through the host's download dialog.
      console.error(err);
      return downloaded();
    }
    if (handle === null) return 'cancelled';
    remembered = { handle, projectId };
  }
  try {
    await save.write(handle, text);
  } catch (err) {
    remembered = null;
    throw new Error(`Esportazione non riuscita: ${err instanceof Error ? err.message : String(err)}`);
  }
  return 'saved';
}

/**
 * Saves the open project as an export file (see saveExport). A cancelled dialog says nothing;
 * "Progetto esportato" is shown only once the file is written or the download is done.
 * @param {boolean} [askAgain] show the dialog even when a file was chosen for this project
 * @returns {Promise<void>}
 */
export async function exportProject(askAgain = false) {
  const project = state.current;
  if (!project) return;
  const data = buildExport({
    project,
    documents: await documents.listByProject(project.id),
    nodes: nodeView.allRecords(),
    edges: edgeView.allRecords(),
    groups: state.projectGroups,
  });
  const name = exportFilename(project.name);
  const outcome = await saveExport(toJSONText(data), name, project.id, {
    askAgain,
    download: () => downloadExport(data, name),
  });
  if (outcome !== 'cancelled') toast(DONE);
}

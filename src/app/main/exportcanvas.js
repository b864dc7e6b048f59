// Exporting the open board as a JSON Canvas file, which other board tools open. The host's save
// dialog asks where each time; without it the file is a download.

import * as nodeView from '../canvas/node.js';
import * as edgeView from '../canvas/edge.js';
import { exportFilename } from '../export.js';
import { CANVAS_EXTENSION, toCanvas } from '../jsoncanvas.js';
import { documents } from '../store.js';
import { toast } from '../ui/toast.js';
import { withDrawnHeights } from '../print.js';
import { boardForPrint } from './print.js';
import { state } from './state.js';

const DONE = 'JSON Canvas esportato';
const DIALOG_TITLE = 'Esporta JSON Canvas';

/**
 * The suggested name of a canvas export: the project's export name with the canvas extension.
 * @param {string} projectName
 */
export const canvasFilename = (projectName) => exportFilename(projectName).replace(/\.json$/, CANVAS_EXTENSION);

/**
 * Writes a text through the host's save dialog, or as a download without the host.
 * @param {string} text
 * @param {string} name the suggested file name
 * @param {string} title the dialog's title
 * @param {string} type the download's content type
 * @returns {Promise<boolean>} false when the user cancelled the dialog; rejects with an Italian
 *   message when writing failed
 */
export async function saveText(text, name, title, type) {
  const host = globalThis.tramelotHost;
  if (typeof host?.dialog?.save !== 'function' || typeof host?.file?.write !== 'function') {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = Object.assign(document.createElement('a'), { href: url, download: name });
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    return true;
  }
  const handle = await host.dialog.save({ suggestedName: name, title, kind: 'canvas' });
  if (handle === null) return false;
  try {
    await host.file.write(handle, text);
  } catch (err) {
    throw new Error(`Esportazione non riuscita: ${err instanceof Error ? err.message : String(err)}`);
  }
  return true;
}

/**
 * Saves the open board as a `.canvas` file. A cancelled dialog writes and says nothing.
 * @returns {Promise<void>}
 */
export async function exportCanvas() {
  const project = state.current;
  if (!project) return;
  nodeView.commitEdit();
  // Each node as tall as it is drawn: a record's height is only a minimum, and a long passage
  // would run out of its box in another tool.
  const board = boardForPrint();
  board.selectedIds = [];
  const drawn = new Map((await withDrawnHeights(board)).nodes.map((n) => [n.record.id, n.box.h]));
  const canvas = toCanvas({
    nodes: nodeView.allRecords().map((n) => (drawn.get(n.id) > n.h ? { ...n, h: drawn.get(n.id) } : n)),
    edges: edgeView.allRecords(),
    groups: Array.isArray(state.projectGroups) ? state.projectGroups : [],
    documents: await documents.listByProject(project.id),
  });
  const text = JSON.stringify(canvas, null, '\t');
  if (await saveText(text, canvasFilename(project.name), DIALOG_TITLE, 'application/json')) toast(DONE);
}

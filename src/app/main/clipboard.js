// Copying and pasting nodes and styles, and images pasted from the system clipboard. The node
// and style clipboards are the application's own, in memory: they outlive the open project, so
// nodes copied in one project can be pasted into another.
// Glossary: adottaSeInFocus — the open group adopts a new node.

import * as viewport from '../canvas/board.js';
import * as nodeView from '../canvas/node.js';
import * as nodeMarks from '../canvas/nodemarks.js';
import { safeImageUrl } from '../canvas/nodestyle.js';
import { decodable, MAX_PICTURE_PIXELS, PICTURE_HEAD_BYTES, pictureSize } from '../canvas/picturesize.js';
import { nodes } from '../store.js';
import { isTyping } from '../ui/typing.js';
import { reportFailure, toast } from '../ui/toast.js';
import { createImageNodeAt, selectedRecords } from './edit.js';
import {
  applyStyleValues,
  createNodeClipboard,
  firstImageType,
  imageDisplaySize,
  reencodeType,
  storedImageSize,
  styleValues,
} from './pasterules.js';
import { run, saveProject, touchProject } from './project.js';
import { styleTargets } from './style.js';
import { adottaSeInFocus } from './groupview.js';
import { state, stillOpen, workVisible } from './state.js';

const TOO_LARGE = `Immagine troppo grande: oltre ${MAX_PICTURE_PIXELS / 1e6} megapixel`;

const nodeClipboard = createNodeClipboard();
/** @type {Record<string, unknown>|null} */
let copiedStyle = null;

/**
 * Fills the node clipboard with copies of the records (by default the selection's).
 * @param {object[]} [records]
 */
export function copyNodes(records = selectedRecords()) {
  const n = nodeClipboard.copy(records);
  if (n === 0) return;
  toast(n === 1 ? 'Casella copiata' : `${n} caselle copiate`);
}

/** @returns {boolean} whether the node clipboard holds something to paste */
export const hasCopiedNodes = () => nodeClipboard.has();
/** @returns {boolean} whether a style was copied */
export const hasCopiedStyle = () => copiedStyle !== null;

/**
 * The record a pasted one stands for on the board now: the board re-binds its views to new
 * objects after an undo, and the next paste must start from where the node is.
 * @param {object} held
 */
function onBoard(held) {
  const record = nodeView.getRecord(held.id);
  return record && record.projectId === held.projectId ? record : null;
}

/**
 * Pastes the node clipboard into the open project, 20 units right and down of the last copies,
 * unconnected and outside any group but the open one; the new nodes become the selection and the
 * paste is one undo point.
 */
export async function pasteNodes() {
  const project = state.current;
  if (!project || !nodeClipboard.has()) return;
  const made = nodeClipboard.paste(project.id, () => crypto.randomUUID(), onBoard);
  for (const record of made) {
    await nodes.put(record);
    nodeView.addNode(record);
    await adottaSeInFocus(record);
  }
  nodeMarks.setSelection(made.map((r) => r.id));
  await saveProject();
  toast(made.length === 1 ? 'Casella incollata' : `${made.length} caselle incollate`);
}

/** @param {object} record the node whose text look and background are copied */
export function copyNodeStyle(record) {
  copiedStyle = styleValues(record?.style);
  toast('Stile copiato');
}

/**
 * Writes the copied style into the record's style targets (the selection it is part of, else
 * itself); the border and the shape stay theirs.
 * @param {object} record
 */
export function pasteNodeStyle(record) {
  if (!copiedStyle || !state.current) return;
  for (const target of styleTargets(record)) {
    applyStyleValues(target, copiedStyle);
    nodeView.refresh(target);
    nodes.put(target).catch(reportFailure);
  }
  touchProject();
}

// --- Pasted images --------------------------------------------------------------------------------

/** @param {Blob} blob @returns {Promise<string>} the blob as a data URL, with its media type */
function readAsDataUrl(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsDataURL(blob);
  });
}

/** @param {string} url @returns {Promise<HTMLImageElement>} the decoded image */
async function decodeImage(url) {
  const img = new Image();
  img.src = url;
  await img.decode();
  return img;
}

/** @param {HTMLCanvasElement} canvas @param {string} type @returns {Promise<Blob|null>} */
const canvasBlob = (canvas, type) => new Promise((resolve) => canvas.toBlob(resolve, type, 0.9));

/**
 * The picture to keep: the pasted bytes as they are, or re-encoded at the stored size when the
 * image is larger than needed (or came in a form the board would not draw). Scaling and encoding
 * run asynchronously, so a 4K screenshot does not freeze the page while it is made smaller.
 * @param {HTMLImageElement} img decoded
 * @param {string} dataUrl the pasted bytes
 * @param {string} type their media type
 * @returns {Promise<string|null>}
 */
async function storedDataUrl(img, dataUrl, type) {
  const size = storedImageSize(img.naturalWidth, img.naturalHeight);
  if (!size) return null;
  if (!size.reencode && safeImageUrl(dataUrl)) return dataUrl;
  const scaled = await createImageBitmap(img, { resizeWidth: size.w, resizeHeight: size.h, resizeQuality: 'high' });
  const canvas = document.createElement('canvas');
  canvas.width = size.w;
  canvas.height = size.h;
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(scaled, 0, 0, size.w, size.h);
  scaled.close();
  const blob = await canvasBlob(canvas, reencodeType(type));
  canvas.width = canvas.height = 0;
  return blob ? safeImageUrl(await readAsDataUrl(blob)) : null;
}

/**
 * An image blob made into an image node centred on the visible board. An image that cannot be
 * read or decoded creates nothing and shows nothing; one of more than MAX_PICTURE_PIXELS is
 * refused with an error toast before anything decodes it.
 * @param {Blob} blob
 * @param {string} type its media type
 */
async function pasteImage(blob, type) {
  const project = state.current;
  // Read from the file's first bytes, before anything decodes it: a 48 KB PNG of 20,000 × 20,000
  // froze the window for seconds and took over 2 GB.
  let size;
  try {
    size = pictureSize(new Uint8Array(await blob.slice(0, PICTURE_HEAD_BYTES).arrayBuffer()));
  } catch {
    return;
  }
  if (!decodable(size)) {
    if (size) toast(TOO_LARGE, 'error');
    return;
  }
  let image;
  try {
    const dataUrl = await readAsDataUrl(blob);
    const img = await decodeImage(dataUrl);
    const size = imageDisplaySize(img.naturalWidth, img.naturalHeight);
    const stored = size && (await storedDataUrl(img, dataUrl, type));
    if (!stored) return;
    image = { dataUrl: stored, w: size.w, h: size.h };
  } catch {
    return;
  }
  // The project may have been closed or changed while the image was read.
  if (!stillOpen(project) || !workVisible()) return;
  const centre = viewport.centerWorld();
  const record = await createImageNodeAt(centre.x - image.w / 2, centre.y - image.h / 2, image);
  if (record) toast('Immagine incollata');
}

/**
 * The first image of the paste event's own data, or null (this web view puts none there; the
 * asynchronous clipboard is read instead).
 * @param {DataTransfer|null} data
 */
function eventImage(data) {
  for (const item of data?.items ?? []) {
    if (item.kind !== 'file' || !firstImageType([item.type])) continue;
    const file = item.getAsFile();
    if (file) return { blob: file, type: item.type };
  }
  return null;
}

/**
 * The first image on the system clipboard. Must be started inside the paste handler: this web
 * view grants the asynchronous clipboard to the page only during a paste.
 * @returns {Promise<{blob: Blob, type: string}|null>}
 */
async function systemImage(reading) {
  let items;
  try {
    items = await reading;
  } catch {
    return null;
  }
  for (const item of items ?? []) {
    const type = firstImageType(item.types);
    if (!type) continue;
    try {
      return { blob: await item.getType(type), type };
    } catch {
      return null;
    }
  }
  return null;
}

/**
 * The document's paste: text fields keep their own paste; otherwise copied nodes first, then an
 * image from the system clipboard. Anything else is left alone.
 * @param {ClipboardEvent} e
 */
function onPaste(e) {
  if (!state.current || !workVisible()) return;
  if (isTyping(e.target) || isTyping(document.activeElement)) return;
  // A modal dialog has the keyboard: nothing lands on the board behind it.
  if (document.querySelector('dialog[open]')) return;
  if (nodeClipboard.has()) {
    e.preventDefault();
    run(pasteNodes);
    return;
  }
  const direct = eventImage(e.clipboardData);
  const reading = direct || !navigator.clipboard?.read ? null : navigator.clipboard.read();
  // Outside a text field the platform's paste would do nothing: suppressing it changes nothing
  // when the clipboard turns out to hold no image.
  e.preventDefault();
  run(async () => {
    const found = direct ?? (reading ? await systemImage(reading) : null);
    if (found) await pasteImage(found.blob, found.type);
  });
}

/**
 * Listens to the document's paste.
 * @param {AbortSignal} [signal]
 */
export function initPaste(signal) {
  document.addEventListener('paste', onPaste, { signal });
}

// The view of one node: a box in the node layer built from its record. The record's text is
// always put in as text, its colours and picture only after nodestyle.js has vetted them, and
// its values equal to the defaults are left to the style sheet, so that a board of plain notes
// costs little more than the boxes themselves.

import { hasListItems } from './lists.js';
import { nodeGeometry, safeImageUrl, styleDeclarations, textOf } from './nodestyle.js';
import { pictureUrl } from './pictures.js';

/**
 * @typedef {object} Parts internal: the pieces of a view and what was last written to them
 * @property {HTMLElement} text the text block (the caption of an image node)
 * @property {HTMLImageElement|null} img the picture of an image node
 * @property {string[]} props inline style properties written by the last style rendering
 */

/** @type {WeakMap<HTMLElement, Parts>} */
const parts = new WeakMap();

/** @type {Record<'note'|'image', HTMLElement>|null} */
let templates = null;

// Built once and cloned: one deep clone is cheaper than creating the pieces one by one.
function template(kind) {
  if (!templates) {
    const grip = () => {
      const g = document.createElement('div');
      g.className = 'node-grip';
      g.title = 'Ridimensiona';
      return g;
    };
    const note = document.createElement('div');
    note.className = 'node';
    const text = document.createElement('div');
    text.className = 'node-text';
    note.append(text, grip());

    const image = document.createElement('div');
    image.className = 'node node-image';
    const img = document.createElement('img');
    img.className = 'node-pic';
    img.alt = '';
    img.draggable = false;
    img.decoding = 'async';
    const caption = document.createElement('div');
    caption.className = 'node-text node-caption';
    image.append(img, caption, grip());
    templates = { note, image };
  }
  return /** @type {HTMLElement} */ (templates[kind].cloneNode(true));
}

/**
 * A new view for a record, fully drawn. An image node is one whose `image` is an object, even
 * when its picture cannot be drawn: it keeps its caption layout.
 * @param {object} record
 * @returns {HTMLElement}
 */
export function buildView(record) {
  const isImage = !!record.image && typeof record.image === 'object';
  const view = template(isImage ? 'image' : 'note');
  const text = /** @type {HTMLElement} */ (isImage ? view.children[1] : view.firstElementChild);
  const decl = styleDeclarations(record.style);
  const props = Object.keys(decl);
  parts.set(view, { text, img: isImage ? /** @type {HTMLImageElement} */ (view.firstElementChild) : null, props });
  view.setAttribute('data-id', String(record.id));
  // One style text for placement and style: a fresh view is parsed once, not once per value.
  // Every value comes from styleDeclarations, which lets through only vetted ones.
  const { x, y, w, h } = nodeGeometry(record);
  let css = `transform:translate(${x}px,${y}px);width:${w}px;min-height:${h}px`;
  for (const prop of props) css += `;${prop}:${decl[prop]}`;
  view.style.cssText = css;
  writeText(view, text, textOf(record.text));
  if (isImage) renderPicture(view, record);
  return view;
}

/** @returns {boolean} whether the view was built for an image node */
export function isImageView(view) {
  return parts.get(view)?.img != null;
}

/** @returns {HTMLElement} the view's text block (the caption of an image node) */
export function textElement(view) {
  return /** @type {Parts} */ (parts.get(view)).text;
}

/**
 * Redraws everything of a view from its record: text, list flag, style, placement, picture.
 * @param {HTMLElement} view
 * @param {object} record
 */
export function renderView(view, record) {
  renderText(view, record);
  renderStyle(view, record);
  placeView(view, record);
  renderPicture(view, record);
}

/**
 * Writes the record's text into the view as text, with its list flag (the hanging indent of a
 * real list) and, for an image node, whether the caption shows.
 * @param {HTMLElement} view
 * @param {object} record
 */
export function renderText(view, record) {
  const text = textOf(record.text);
  const el = textElement(view);
  writeText(view, el, text);
}

// Only a line that begins with a bullet, a dash or a digit can be a list item: most texts are
// told apart by this one test, without reading them line by line.
const MAYBE_LIST = /(?:^|\n)[^\S\n]*[•‣▪\-0-9]/;

function writeText(view, el, text) {
  if (el.textContent !== text) el.textContent = text;
  if (MAYBE_LIST.test(text) && hasListItems(text)) view.setAttribute('data-list', '1');
  else view.removeAttribute('data-list');
  el.classList.toggle('empty', text.trim() === '');
}

/**
 * Applies the record's style: values differing from the defaults are written inline, the rest
 * is left to the style sheet; unusable values (not a colour, out of range) fall back to it too.
 * @param {HTMLElement} view
 * @param {object} record
 */
export function renderStyle(view, record) {
  const p = /** @type {Parts} */ (parts.get(view));
  const decl = styleDeclarations(record.style);
  const props = Object.keys(decl);
  for (const prop of p.props) if (!(prop in decl)) view.style.removeProperty(prop);
  for (const prop of props) view.style.setProperty(prop, decl[prop]);
  p.props = props;
}

/**
 * Writes position, width and minimum height. Called at every step of a move or resize: it
 * writes and never reads, so a step costs no layout.
 * @param {HTMLElement} view
 * @param {object} record
 */
export function placeView(view, record) {
  const { x, y, w, h } = nodeGeometry(record);
  const s = view.style;
  s.transform = `translate(${x}px,${y}px)`;
  s.width = `${w}px`;
  s.minHeight = `${h}px`;
}

/**
 * Moves a view without touching its size: the cheapest write, for drag steps.
 * @param {HTMLElement} view
 * @param {number} x
 * @param {number} y
 */
export function moveView(view, x, y) {
  view.style.transform = `translate(${x}px,${y}px)`;
}

/** @type {WeakMap<HTMLImageElement, string|null>} the picture each view last asked for */
const wantedPictures = new WeakMap();

/** Shows an image node's picture when its address is an inline image; otherwise none. */
function renderPicture(view, record) {
  const img = parts.get(view)?.img;
  if (!img) return;
  const image = record.image && typeof record.image === 'object' ? record.image : {};
  // A large picture is drawn from a smaller copy, once made (unless the view wants another by
  // then); one too large is not drawn.
  const wanted = safeImageUrl(image.dataUrl);
  wantedPictures.set(img, wanted);
  const src = pictureUrl(wanted, () => wantedPictures.get(img) === wanted && renderPicture(view, record));
  if (src === null) img.removeAttribute('src');
  else if (img.getAttribute('src') !== src) img.src = src;
  img.classList.toggle('missing', src === null);
  // The proportions are known before the picture decodes, so the box does not jump.
  const ok = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
  img.style.aspectRatio = ok(image.w) && ok(image.h) ? `${image.w} / ${image.h}` : '';
}

// Printing the flowchart: the image of the board (printsvg.js) put in a print container that only
// the printed page shows, a page rule for one portrait sheet with 12 mm margins, the platform's
// print dialog, and the clean-up afterwards.

import { buildPrintSvg, nodeContent, pageFrame, printedParts, toMarkup } from './printsvg.js';
import { pagesMarkup } from './printpages.js';
import { A4_AREA, tilePlan } from './printtiles.js';

export { buildPrintSvg };

/** Removal of the print material if the platform never reports the end of printing. */
export const CLEANUP_FALLBACK_MS = 60000;
export const CONTAINER_ID = 'print-root';
const PAGE_RULE = '@page { size: portrait; margin: 12mm; }';

/**
 * The print container's content: the image in a frame that fits it to the page, turned when it
 * is wider than tall. The parser builds the thousands of elements of a large board far faster
 * than one call per element would.
 * @param {{svg: import('./printsvg.js').Tree, width: number, height: number}} image
 * @returns {string}
 */
export function printMarkup(image) {
  const frame = pageFrame(image.width, image.height);
  const inner = toMarkup(image.svg);
  const body = frame.transform ? `<g transform="${frame.transform}">${inner}</g>` : inner;
  return `<svg viewBox="${frame.viewBox}" preserveAspectRatio="xMidYMid meet">${body}</svg>`;
}

/** Nodes measured in one layout pass: the page answers between two such passes. */
const MEASURED_AT_ONCE = 100;

/**
 * The board with the drawn height of each printed node whose height the board did not give
 * (`drawn`): its content laid out at its width by the same rules as on the board (the record's
 * height is only a minimum). The board's views need not all be in the page, and bringing them in
 * one by one would lay the page out once per node; all of them at once holds the page for a
 * second on a large board. So they are laid out a hundred at a time, the page having its turn
 * between two.
 * @param {import('./printsvg.js').PrintBoard} board
 * @returns {Promise<import('./printsvg.js').PrintBoard>}
 */
export async function withDrawnHeights(board) {
  const printed = printedParts(board).nodes.filter((n) => !n.drawn);
  if (printed.length === 0) return board;
  const heights = new Map();
  for (let from = 0; from < printed.length; from += MEASURED_AT_ONCE) {
    if (from > 0) await new Promise((resolve) => setTimeout(resolve, 0));
    const slice = printed.slice(from, from + MEASURED_AT_ONCE);
    const probe = document.createElement('div');
    probe.className = 'print-measure';
    probe.setAttribute('aria-hidden', 'true');
    probe.innerHTML = slice
      .map(
        ({ record, box }) =>
          `<div style="width:${box.w}px;min-height:${box.h}px">${toMarkup(nodeContent(record))}</div>`,
      )
      .join('');
    document.body.append(probe);
    slice.forEach((n, i) => heights.set(n, /** @type {HTMLElement} */ (probe.children[i]).offsetHeight));
    probe.remove();
  }
  const nodes = board.nodes.map((n) =>
    heights.has(n) ? { record: n.record, box: { ...n.box, h: Math.max(n.box.h, heights.get(n)) } } : n,
  );
  return { ...board, nodes };
}

/**
 * The image's box as the tile plan reads it.
 * @param {{box: import('./geometry.js').Box}} image
 */
export const imageBox = ({ box }) => ({ x: box.x, y: box.y, width: box.w, height: box.h });

/** The print container and page rule of the print under way, and how its clean-up is armed. */
let current = null;
/** Whether the platform is drawing the page now: its container must stay until it is done. */
let drawing = false;

/** Removes the print container and the page rule, and disarms both clean-up triggers. */
export function cleanUpPrint() {
  document.getElementById(CONTAINER_ID)?.remove();
  if (current) {
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter((s) => s !== current.sheet);
    clearTimeout(current.timer);
    window.removeEventListener('afterprint', current.after);
    current = null;
  }
}

/**
 * The shape of the print container for a printable area: a hair shorter than the sheet, so that
 * rounding never spills it onto a second page.
 * @param {{width: number, height: number}} page millimetres
 */
export const pageRatio = ({ width, height }) => `${width} / ${(height * 0.995).toFixed(2)}`;

/** @returns {Promise<void>} after the next frame has been laid out */
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));

/**
 * Prints the board (or its selection) on one portrait page through the platform's print dialog,
 * or on several: `choosePages`, given the image, answers 'one', 'many' or null (no print).
 * The print material is removed when the platform reports the end of printing (or that the
 * dialog was cancelled), or 60 s after the page was handed over, whichever comes first; and in
 * any case before the next print adds its own, since the end of printing is not always reported
 * and two page rules at once can leave the print stuck on the first one. While the platform is
 * drawing the page a new request is the same print, and is ignored.
 * @param {import('./printsvg.js').PrintBoard} board
 * @param {{name?: string, choosePages?: (image: NonNullable<ReturnType<typeof buildPrintSvg>>) =>
 *   Promise<'one'|'many'|null>}} [how] `name`: the board's, on each of several sheets
 * @returns {Promise<boolean>} false when there is nothing to print; rejects with an Italian
 *   message when the platform reports that printing failed
 */
export async function printFlowchart(board, { name = '', choosePages } = {}) {
  if (!board || board.nodes.length === 0) return false;
  if (drawing) return true; // one sheet at a time; this request is the same print
  const image = buildPrintSvg(await withDrawnHeights(board));
  if (!image) return false;
  if (drawing) return true;
  const pages = choosePages ? await choosePages(image) : 'one';
  if (pages === null) return true; // the user chose not to print after all
  if (drawing) return true;
  cleanUpPrint();

  const container = document.createElement('div');
  container.id = CONTAINER_ID;
  container.setAttribute('aria-hidden', 'true');
  const lay = (area) => {
    if (pages === 'many') {
      container.innerHTML = pagesMarkup(image, tilePlan(imageBox(image), image.smallest, area), name);
      container.classList.add('pages');
    } else {
      container.innerHTML = printMarkup(image);
      container.classList.toggle('rotated', pageFrame(image.width, image.height).rotated);
    }
  };
  // Several sheets are cut for the printable area the dialog gives; until then, for A4.
  lay(A4_AREA);
  document.body.append(container);

  const sheet = new CSSStyleSheet();
  sheet.replaceSync(PAGE_RULE);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];

  const after = () => cleanUpPrint();
  current = { sheet, after, timer: 0 };
  // The fallback runs from the moment the page is handed to the platform, not while its dialog
  // is open: a user who takes a minute to choose a printer must not print a blank sheet.
  const armFallback = () => (current.timer = setTimeout(after, CLEANUP_FALLBACK_MS));

  // Pictures and fonts ready and the container laid out before the page is set.
  await Promise.all([
    document.fonts?.ready,
    ...[...container.querySelectorAll('img')].map((img) => img.decode().catch(() => {})),
  ]);
  await nextFrame();
  if (current?.sheet !== sheet) return true; // a later print replaced this one meanwhile
  // Without the host's print handler (a plain browser) the page's own print() stands in, and
  // afterprint is its end.
  const host = window.tramelotHost?.print;
  if (!host) {
    window.addEventListener('afterprint', after, { once: true });
    armFallback();
    window.print();
    return true;
  }
  try {
    // The dialog first: the container is then fitted to the printable area of the chosen sheet,
    // which no style rule can read, and the page is printed.
    const page = await host.setup();
    if (page && current?.sheet === sheet) {
      container.style.setProperty('--page-ratio', pageRatio(page));
      if (pages === 'many') {
        lay(page);
        await Promise.all([...container.querySelectorAll('img')].map((img) => img.decode().catch(() => {})));
      }
      await nextFrame();
      drawing = true;
      armFallback();
      const printed = await host.run();
      // The host logs nothing: the failure is the user's to see.
      if (printed !== true) {
        throw new Error(typeof printed === 'string' ? `Stampa non riuscita: ${printed}` : 'Stampa non riuscita');
      }
    }
  } finally {
    drawing = false;
    if (current?.sheet === sheet) after();
  }
  return true;
}

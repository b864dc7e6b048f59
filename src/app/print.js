// Printing the flowchart: the image of the board (printsvg.js) put in a print container that only
// the printed page shows, a page rule for one portrait sheet with 12 mm margins, the platform's
// print dialog, and the clean-up afterwards.

import { buildPrintSvg, pageFrame } from './printsvg.js';

export { buildPrintSvg };

/** Removal of the print material if the platform never reports the end of printing. */
export const CLEANUP_FALLBACK_MS = 60000;
export const CONTAINER_ID = 'print-root';
const PAGE_RULE = '@page { size: portrait; margin: 12mm; }';

const SVG_NS = 'http://www.w3.org/2000/svg';
const HTML_NS = 'http://www.w3.org/1999/xhtml';

/**
 * Elements for an image tree; the content of a foreignObject is HTML.
 * @param {import('./printsvg.js').Tree} tree
 * @param {string} [ns]
 * @returns {Element}
 */
export function toElement(tree, ns = SVG_NS) {
  const el = document.createElementNS(ns, tree.tag);
  if (tree.attrs) for (const [k, v] of Object.entries(tree.attrs)) if (k !== 'xmlns') el.setAttribute(k, String(v));
  if (tree.text !== undefined) el.textContent = tree.text;
  if (tree.children) {
    const inner = tree.tag === 'foreignObject' ? HTML_NS : ns;
    el.append(...tree.children.map((child) => toElement(child, inner)));
  }
  return el;
}

/** The print container and page rule of the print under way, and how its clean-up is armed. */
let current = null;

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
 * Prints the board (or its selection) on one portrait page through the platform's print dialog.
 * The print material is removed when the platform reports the end of printing, or after 60 s,
 * whichever comes first; and in any case before the next print adds its own, since the end of
 * printing is not always reported and two page rules at once can leave the print stuck on the
 * first one.
 * @param {import('./printsvg.js').PrintBoard} board
 * @returns {Promise<boolean>} false when there is nothing to print
 */
export async function printFlowchart(board) {
  const image = buildPrintSvg(board);
  if (!image) return false;
  cleanUpPrint();

  const frame = pageFrame(image.width, image.height);
  const inner = toElement(image.svg);
  const outer = document.createElementNS(SVG_NS, 'svg');
  outer.setAttribute('viewBox', frame.viewBox);
  outer.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  if (frame.transform) {
    const turn = document.createElementNS(SVG_NS, 'g');
    turn.setAttribute('transform', frame.transform);
    turn.append(inner);
    outer.append(turn);
  } else outer.append(inner);

  const container = document.createElement('div');
  container.id = CONTAINER_ID;
  container.classList.toggle('rotated', frame.rotated);
  container.setAttribute('aria-hidden', 'true');
  container.append(outer);
  document.body.append(container);

  const sheet = new CSSStyleSheet();
  sheet.replaceSync(PAGE_RULE);
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];

  const after = () => cleanUpPrint();
  current = { sheet, after, timer: setTimeout(after, CLEANUP_FALLBACK_MS) };

  // Pictures and fonts ready and the container laid out before the page is set.
  await Promise.all([
    document.fonts?.ready,
    ...[...container.querySelectorAll('img')].map((img) => img.decode().catch(() => {})),
  ]);
  await nextFrame();
  if (current?.sheet !== sheet) return true; // a later print replaced this one meanwhile
  // Without the host's print handler (a plain browser) the page's own print() stands in, and
  // afterprint is its end.
  const host = window.webkit?.messageHandlers?.tramelotPrint;
  if (!host) {
    window.addEventListener('afterprint', after, { once: true });
    window.print();
    return true;
  }
  try {
    // The dialog first: the container is then fitted to the printable area of the chosen sheet,
    // which no style rule can read, and the page is printed.
    const page = await host.postMessage('setup');
    if (page && current?.sheet === sheet) {
      container.style.setProperty('--page-ratio', pageRatio(page));
      await nextFrame();
      await host.postMessage('print');
    }
  } finally {
    if (current?.sheet === sheet) after();
  }
  return true;
}

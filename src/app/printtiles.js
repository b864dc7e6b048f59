// The flowchart on several sheets: the scale at which its smallest text stays legible, and the
// tiles of the printable area that cover it, overlapping so that the sheets can be trimmed and
// taped together. Pure arithmetic over millimetres and world units; the drawing is the one-page
// print's own.

/** Millimetres per world unit at 100 %: a world unit is a CSS pixel, 1/96 of an inch. */
export const MM_PER_UNIT = 25.4 / 96;
/** Points per millimetre. */
export const PT_PER_MM = 72 / 25.4;
/** The printable area of an A4 sheet with 12 mm margins, portrait. */
export const A4_AREA = Object.freeze({ width: 210 - 24, height: 297 - 24 });
/** Below this size a one-page print is worth a question. */
export const LEGIBLE_PT = 6;
/** The size the smallest text prints at on several sheets. */
export const TARGET_PT = 9;
/** Overlap of neighbouring tiles, in millimetres. */
export const OVERLAP_MM = 10;
/** Most tiles a print makes; beyond, the scale is lowered until they fit. */
export const MAX_TILES = 64;
/**
 * Height of the strip at the top of each tile's sheet that holds its label, in millimetres: the
 * drawing stops below it, so the label never covers a group's name or a note.
 */
export const LABEL_BAND_MM = 7;

/**
 * Whether the image is turned a quarter turn on the sheet: wider than tall.
 * @param {number} width world units
 * @param {number} height world units
 */
export const isRotated = (width, height) => width > height;

/**
 * The page's printable area as the image sees it: turned with the image.
 * @param {{width: number, height: number}} area millimetres, portrait
 * @param {boolean} rotated
 */
const areaFor = (area, rotated) => (rotated ? { width: area.height, height: area.width } : area);

/**
 * The scale of the one-page print, in millimetres per world unit: the image fitted whole.
 * @param {number} width world units
 * @param {number} height world units
 * @param {{width: number, height: number}} [area]
 */
export function onePageScale(width, height, area = A4_AREA) {
  const a = areaFor(area, isRotated(width, height));
  return Math.min(a.width / width, a.height / height);
}

/**
 * The size, in points, that text of a given size in world units prints at.
 * @param {number} size world units
 * @param {number} scale millimetres per world unit
 */
export const printedPt = (size, scale) => size * scale * PT_PER_MM;

/**
 * How many tiles cover a length: the first covers a whole sheet, each next one a sheet less
 * the overlap.
 * @param {number} length millimetres on paper
 * @param {number} sheet millimetres of one tile
 */
function tilesAlong(length, sheet) {
  if (length <= sheet) return 1;
  return 1 + Math.ceil((length - sheet) / (sheet - OVERLAP_MM) - 1e-9);
}

/**
 * The label of a row: A…Z, then AA, AB… as in a spreadsheet.
 * @param {number} row from 0
 */
export function rowLabel(row) {
  let label = '';
  for (let n = row + 1; n > 0; n = Math.floor((n - 1) / 26)) label = String.fromCharCode(65 + ((n - 1) % 26)) + label;
  return label;
}

/**
 * The plan of a print on several sheets. The scale makes the smallest text print at 9 pt, but
 * never above 100 %, and never below the scale that fits the image in one tile (a board that
 * already reads well on one sheet takes one tile); when that needs more than 64 tiles it is lowered until 64 are enough,
 * and `lowered` says so. Tiles are in reading order (rows from the top, columns from the left),
 * each a box of the image in world units with its label ("A1", "A2", "B1"…): the printable area
 * less the label's strip at its top; neighbours overlap by 10 mm on paper.
 * @param {{x: number, y: number, width: number, height: number}} image the image's box, world units
 * @param {number} smallest the smallest text size, world units
 * @param {{width: number, height: number}} [area] the printable area, millimetres, portrait
 * @returns {{scale: number, rotated: boolean, cols: number, rows: number, lowered: boolean,
 *   smallestPt: number, tiles: {label: string, row: number, col: number, x: number, y: number, w: number, h: number}[]}}
 */
export function tilePlan(image, smallest, area = A4_AREA) {
  const rotated = isRotated(image.width, image.height);
  const whole = areaFor(area, rotated);
  // What a tile draws: the sheet less the label's strip at its top.
  const sheet = { width: whole.width, height: whole.height - LABEL_BAND_MM };
  const floor = Math.min(sheet.width / image.width, sheet.height / image.height);
  const wanted = smallest > 0 ? TARGET_PT / PT_PER_MM / smallest : floor;
  let scale = Math.max(floor, Math.min(wanted, MM_PER_UNIT));
  const count = (s) => tilesAlong(image.width * s, sheet.width) * tilesAlong(image.height * s, sheet.height);
  let lowered = false;
  if (count(scale) > MAX_TILES) {
    lowered = true;
    // The count only grows with the scale: halve the gap down to the largest scale that fits.
    let lo = floor;
    let hi = scale;
    for (let i = 0; i < 60; i++) {
      const mid = (lo + hi) / 2;
      if (count(mid) <= MAX_TILES) lo = mid;
      else hi = mid;
    }
    scale = lo;
  }
  const cols = tilesAlong(image.width * scale, sheet.width);
  const rows = tilesAlong(image.height * scale, sheet.height);
  const w = sheet.width / scale;
  const h = sheet.height / scale;
  const step = { x: (sheet.width - OVERLAP_MM) / scale, y: (sheet.height - OVERLAP_MM) / scale };
  const tiles = [];
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      tiles.push({
        label: `${rowLabel(row)}${col + 1}`,
        row,
        col,
        x: image.x + col * step.x,
        y: image.y + row * step.y,
        w,
        h,
      });
    }
  }
  return { scale, rotated, cols, rows, lowered, smallestPt: printedPt(smallest, scale), tiles };
}

const ptText = (pt) => (Math.round(pt * 10) / 10).toLocaleString('it-IT', { maximumFractionDigits: 1 });

/**
 * The question a one-page print asks when its smallest text would print below 6 pt, or null
 * when it reads well. Sizes are said to one decimal, Italian style; when 64 sheets are not
 * enough for 9 pt it also says the size the sheets will give.
 * @param {{x: number, y: number, width: number, height: number}} image world units
 * @param {number} smallest world units
 * @param {{width: number, height: number}} [area]
 * @returns {string|null}
 */
export function legibilityQuestion(image, smallest, area = A4_AREA) {
  const pt = printedPt(smallest, onePageScale(image.width, image.height, area));
  if (!(pt < LEGIBLE_PT)) return null;
  const question = `Su una pagina il testo più piccolo sarà stampato a ${ptText(pt)} pt. Stampare su più pagine?`;
  const plan = tilePlan(image, smallest, area);
  if (!plan.lowered) return question;
  return `${question} Su ${MAX_TILES} pagine, il massimo, sarà stampato a ${ptText(plan.smallestPt)} pt.`;
}

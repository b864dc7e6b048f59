// The board search's own rules: the comparable form of a text, the matches in reading order,
// stepping with wrap-around and the count label. Pure: the search controller applies them.
// Glossary: normalizza — a text's comparable form.

const MARKER = /^[ \t]*(?:[•‣▪-][ \t]+|\d+[.)][ \t]+)/gm;
const DIACRITICS = /[\u0300-\u036f]/g;

/**
 * The comparable form of a text: list markers off every line, lower case, no accents.
 * @param {unknown} text a missing text counts as empty
 * @returns {string}
 */
export function normalizza(text) {
  if (typeof text !== 'string') return '';
  return text.replace(MARKER, '').toLowerCase().normalize('NFD').replace(DIACRITICS, '');
}

// Comparable forms already worked out, by text: a keystroke compares every node of the board,
// and the texts seldom change between two keystrokes. Emptied whole when it grows too large.
const comparable = new Map();
const COMPARABLE_MAX = 50000;

/** normalizza, remembered per text. */
function comparableForm(text) {
  if (typeof text !== 'string') return '';
  let form = comparable.get(text);
  if (form === undefined) {
    form = normalizza(text);
    if (comparable.size >= COMPARABLE_MAX) comparable.clear();
    comparable.set(text, form);
  }
  return form;
}

const coord = (v) => (Number.isFinite(v) ? v : 0);

/**
 * The ids of the records whose text holds the query, top to bottom, then left to right.
 * @param {{id: string, text?: string, x?: number, y?: number}[]} records
 * @param {string} field the search field's text, as typed
 * @returns {string[]}
 */
export function findMatches(records, field) {
  const query = normalizza(String(field ?? '').trim());
  if (!query) return [];
  return records
    .filter((r) => comparableForm(r.text).includes(query))
    .sort((a, b) => coord(a.y) - coord(b.y) || coord(a.x) - coord(b.x))
    .map((r) => r.id);
}

/**
 * The current position after a recount: the node that was current when it still matches,
 * else the first; −1 without matches.
 * @param {string[]} matches
 * @param {string|null} currentId
 */
export function keepPosition(matches, currentId) {
  if (matches.length === 0) return -1;
  const i = currentId === null ? -1 : matches.indexOf(currentId);
  return i >= 0 ? i : 0;
}

/** Position after a step of ±1, wrapping at both ends. */
export function stepIndex(position, delta, count) {
  if (count === 0) return -1;
  return (((position + delta) % count) + count) % count;
}

/**
 * The count label: empty for a blank field, "2/5", or "nessuna".
 * @param {string} field
 * @param {number} position
 * @param {number} count
 */
export function countLabel(field, position, count) {
  if (String(field ?? '').trim() === '') return '';
  return count === 0 ? 'nessuna' : `${position + 1}/${count}`;
}

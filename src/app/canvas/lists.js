// Bullet and numbered lists inside a node's text. Markers ("• ", "1. ") are ordinary characters,
// written the way a person types them, so a list covers exactly the lines chosen and survives
// any edit. Reading them back is ambiguous ("1492. Scoperta dell'America" is a year, "- 5 gradi"
// is prose), hence two readings:
// - permissive, only where the user explicitly puts or removes a list on lines of their choice;
// - strict, wherever the program acts on its own (renumbering, hanging indent, the inspector's
//   check mark): at most two digits, and a dash or number line is an item only next to a line of
//   the same kind: one numbered line alone is a sentence.
// Glossary: rinumera = renumber.

// White space here is any white-space character except the line break.
const PERMISSIVE = /^([^\S\n]*)(?:[•‣▪-]|\d+[.)])[^\S\n]+/;
const RAW = [
  ['bullet', /^[^\S\n]*[•‣▪][^\S\n]+/],
  ['dash', /^[^\S\n]*-[^\S\n]+/],
  ['number', /^[^\S\n]*\d{1,2}[.)][^\S\n]+/],
];
const LIST_TYPES = new Set(['bullet', 'number', 'none']);
const INDENT = /^[^\S\n]*/;
const NUMBER = /^([^\S\n]*)(\d{1,2})([.)][^\S\n]+)/;

/** @typedef {'bullet'|'number'|'none'} ListType */
/** @typedef {{ from: number, to?: number }} LineRange zero-based, both ends included */

/** @param {string} line @returns {'bullet'|'dash'|'number'|null} the raw kind of a line */
function rawKind(line) {
  for (const [kind, re] of RAW) if (re.test(line)) return kind;
  return null;
}

/**
 * The strict reading of each line: its kind when it is a list item, else null.
 * @param {string[]} lines
 * @returns {Array<'bullet'|'dash'|'number'|null>}
 */
export function strictItems(lines) {
  const raw = lines.map(rawKind);
  return raw.map((kind, i) => {
    if (kind === 'bullet' || kind === null) return kind;
    return raw[i - 1] === kind || raw[i + 1] === kind ? kind : null;
  });
}

const textOf = (recordOrText) => (typeof recordOrText === 'string' ? recordOrText : String(recordOrText?.text ?? ''));

/**
 * The list kind of a node by the strict reading: "number" when any line is a numbered item,
 * else "bullet" when any line is a bullet or dash item, else "none".
 * @param {{ text: string }|string} record a node record, or a text
 * @returns {ListType}
 */
export function listTypeOf(record) {
  const items = strictItems(textOf(record).split('\n'));
  if (items.includes('number')) return 'number';
  if (items.includes('bullet') || items.includes('dash')) return 'bullet';
  return 'none';
}

/**
 * Whether a text holds a real list (strict reading): the node view gives it a hanging indent.
 * @param {string} text
 */
export function hasListItems(text) {
  return strictItems(String(text ?? '').split('\n')).some((kind) => kind !== null);
}

/**
 * Puts a list on lines from..to, or removes it ("none"). Each line of the range loses its
 * marker (permissive reading), keeps its indentation, and gets the new marker unless it is
 * blank: numbering or bulleting nothing is noise. The count runs on across the whole range.
 * @param {string} text
 * @param {ListType} type
 * @param {number} [from]
 * @param {number} [to] last line when left out
 * @returns {string}
 */
export function applyListToText(text, type, from = 0, to = undefined) {
  if (!LIST_TYPES.has(type)) return String(text ?? '');
  const lines = String(text ?? '').split('\n');
  const last = to ?? lines.length - 1;
  let n = 0;
  return lines
    .map((line, i) => {
      if (i < from || i > last) return line;
      // Indentation, marker, rest: the marker goes after the indentation, which stays the user's.
      const m = PERMISSIVE.exec(line);
      const indent = m ? m[1] : INDENT.exec(line)[0];
      const rest = line.slice(m ? m[0].length : indent.length);
      if (type === 'none' || rest.trim() === '') {
        return indent + rest;
      }
      n += 1;
      return indent + (type === 'number' ? `${n}. ` : '• ') + rest;
    })
    .join('\n');
}

/**
 * Renumbers every block of consecutive numbered items (strict reading) from 1, keeping the
 * white space before the number and the "." or ")" and the spacing after it. Any other line
 * ends a block, so a plain line between two blocks makes two lists.
 * @param {string} text
 * @returns {string}
 */
export function rinumera(text) {
  const lines = String(text ?? '').split('\n');
  const items = strictItems(lines);
  let n = 0;
  return lines
    .map((line, i) => {
      if (items[i] !== 'number') {
        n = 0;
        return line;
      }
      n += 1;
      return line.replace(NUMBER, (_, lead, _digits, tail) => `${lead}${n}${tail}`);
    })
    .join('\n');
}

// The lines captured when a node's context menu opened during its editing, with the id of that
// node: a list chosen in the inspector applies there, and only to that node.
/** @type {{ id: string, from: number, to: number }|null} */
let captured = null;

/**
 * Sets (or clears, with null) the captured line range. The node view calls it each time a
 * node's context menu opens: with the lines of the text selection when the node was being
 * edited, otherwise with null.
 * @param {string|null} id
 * @param {LineRange|null} [range]
 */
export function captureRange(id, range = null) {
  captured = id != null && range ? { id, from: range.from, to: range.to ?? Infinity } : null;
}

/** @returns {{ id: string, from: number, to: number }|null} the captured range */
export function capturedRange() {
  return captured;
}

/**
 * Applies a list chosen in the inspector to a node's text: on the captured range when it was
 * captured on this node, else on the whole text; then renumbers. Changes `record.text` in place;
 * the caller re-renders the view and stores the record.
 * @template {{ id: string, text: string }} R
 * @param {R} record
 * @param {ListType} type
 * @returns {R}
 */
export function applyList(record, type) {
  const range = captured && captured.id === record.id ? captured : null;
  const to = range && Number.isFinite(range.to) ? range.to : undefined;
  record.text = rinumera(applyListToText(record.text, type, range ? range.from : 0, to));
  return record;
}

/**
 * The list a key press asks for while editing: Ctrl+Shift+8 bullets, Ctrl+Shift+7 numbers
 * (Meta counts as Ctrl). Recognised by the typed character or by the physical digit key, so the
 * keys work on layouts where Shift + digit types a symbol.
 * @param {{ key: string, code?: string, ctrlKey?: boolean, metaKey?: boolean, shiftKey?: boolean, altKey?: boolean }} e
 * @returns {'bullet'|'number'|null}
 */
export function listKeyOf(e) {
  if (!(e.ctrlKey || e.metaKey) || !e.shiftKey || e.altKey) return null;
  if (e.key === '8' || e.code === 'Digit8') return 'bullet';
  if (e.key === '7' || e.code === 'Digit7') return 'number';
  return null;
}

/**
 * The lines touched by a selection between two character offsets of the plain text (the caret
 * when they are equal), in either order.
 * @param {string} text
 * @param {number} start
 * @param {number} [end]
 * @returns {{ from: number, to: number }}
 */
export function linesOfOffsets(text, start, end = start) {
  const count = (offset) => String(text).slice(0, Math.max(0, offset)).split('\n').length - 1;
  return { from: count(Math.min(start, end)), to: count(Math.max(start, end)) };
}

/**
 * The lines a range of a text being edited covers once the editing is committed, which trims the
 * text: lines before the first one with something on it go, and the range moves up with them.
 * A range only on lines that go is left empty (`to` below `from`): a list there changes nothing.
 * @param {string} text as typed
 * @param {LineRange} range on `text`
 * @returns {{ from: number, to: number }} the range on the trimmed text
 */
export function rangeOnTrimmed(text, { from, to }) {
  const s = String(text);
  const dropped = s.slice(0, s.length - s.trimStart().length).split('\n').length - 1;
  const last = to ?? Infinity;
  if (last < dropped) return { from: 0, to: -1 };
  return { from: Math.max(0, from - dropped), to: last - dropped };
}

/**
 * Character offsets that select whole lines from..to of a text, clamped to its length.
 * @param {string} text
 * @param {number} from
 * @param {number} to
 * @returns {{ start: number, end: number }}
 */
export function offsetsOfLines(text, from, to) {
  const lines = String(text).split('\n');
  const start = lines.slice(0, from).join('\n').length + (from > 0 ? 1 : 0);
  const end = lines.slice(0, to + 1).join('\n').length;
  return { start: Math.min(start, text.length), end: Math.min(end, text.length) };
}

/**
 * The list key's effect on the text being edited. `range` is the lines touched by the
 * selection, or null when the selection does not start inside the field (then the whole text).
 * If those lines, read on their own, already are a list of this kind the key removes it, so one
 * key goes back and forth. Returns null when the text would not change; otherwise the new text
 * and the offsets that select the same lines again, so the key can be pressed once more.
 * @param {string} text
 * @param {'bullet'|'number'} type
 * @param {LineRange|null} range
 * @returns {{ text: string, start: number, end: number }|null}
 */
export function toggleListInText(text, type, range) {
  const lines = String(text).split('\n');
  const last = lines.length - 1;
  const from = range ? range.from : 0;
  const to = range && range.to != null ? range.to : last;
  const own = lines.slice(from, to + 1).join('\n');
  const chosen = listTypeOf(own) === type ? 'none' : type;
  const next = rinumera(applyListToText(text, chosen, from, to));
  if (next === text) return null;
  const { start, end } = offsetsOfLines(next, from, Math.min(to, last));
  return { text: next, start, end };
}

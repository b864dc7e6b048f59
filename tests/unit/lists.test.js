import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyList,
  applyListToText,
  captureRange,
  hasListItems,
  linesOfOffsets,
  listKeyOf,
  listTypeOf,
  offsetsOfLines,
  rangeOnTrimmed,
  rinumera,
  toggleListInText,
} from '../../src/app/canvas/lists.js';

const lines = (...l) => l.join('\n');

describe('reading lists', () => {
  it('tells real lists from prose that looks like one (strict reading)', () => {
    // text → [listTypeOf, has a list (hanging indent)]
    const cases = [
      ['- 5 gradi', 'none', false],
      [lines('- a', '- b'), 'bullet', true],
      ['• a', 'bullet', true],
      ['‣ a', 'bullet', true],
      ['▪a', 'none', false],
      ["1492. Scoperta dell'America", 'none', false],
      ['1. Scoperta', 'none', false],
      [lines('1) a', '1) b'), 'number', true],
      [lines('99. a', '100. b'), 'none', false],
      [lines('• x', '• y', '1. a', '2. b'), 'number', true],
      // A dash and a number next to each other are different kinds: neither is a list.
      [lines('- a', '1. b'), 'none', false],
      [lines('1. a', '', '2. b'), 'none', false],
      [lines('  \t2.\u00a0a', ' 3) b'), 'number', true],
      ['', 'none', false],
    ];
    for (const [text, type, flag] of cases) {
      assert.equal(listTypeOf({ text }), type, JSON.stringify(text));
      assert.equal(hasListItems(text), flag, JSON.stringify(text));
    }
    assert.equal(listTypeOf(lines('- a', '- b')), 'bullet', 'a text works as well as a record');
  });
});

describe('writing lists', () => {
  it('puts and removes markers on a range (permissive reading)', () => {
    // text, type, from, to → result
    const cases = [
      [lines('a', '', 'b'), 'number', 0, undefined, lines('1. a', '', '2. b')],
      ['12) x', 'none', 0, undefined, 'x'],
      ['  - y', 'bullet', 0, undefined, '  • y'],
      // Indentation, then the marker: the user's indentation stays in front.
      ['  x', 'bullet', 0, undefined, '  • x'],
      [lines('\tx', '  y'), 'number', 0, undefined, lines('\t1. x', '  2. y')],
      ['  • x', 'none', 0, undefined, '  x'],
      // Permissive: a year loses its "marker" when the user asks for it on that line.
      ['1492. x', 'bullet', 0, undefined, '• x'],
      [lines('1. a', '• b', 'c'), 'number', 0, undefined, lines('1. a', '2. b', '3. c')],
      // Only the range changes; the count starts in it and does not restart.
      [lines('t', 'a', '   ', 'b', 'z'), 'bullet', 1, 3, lines('t', '• a', '   ', '• b', 'z')],
      [lines('t', 'a', 'b', 'z'), 'number', 1, 2, lines('t', '1. a', '2. b', 'z')],
      [lines('• a', '- b'), 'none', 0, 0, lines('a', '- b')],
      ['- ', 'bullet', 0, undefined, ''],
      ['-x', 'bullet', 0, undefined, '• -x'],
      ['a', 'sideways', 0, undefined, 'a'],
    ];
    for (const [text, type, from, to, want] of cases) {
      assert.equal(applyListToText(text, type, from, to), want, JSON.stringify([text, type, from, to]));
    }
  });

  it('renumbers every block of numbered items from 1', () => {
    const cases = [
      [lines('3. a', '5. b', 'x', '7. c', '9. d'), lines('1. a', '2. b', 'x', '1. c', '2. d')],
      ["1492. Scoperta dell'America", "1492. Scoperta dell'America"],
      ['1. Scoperta', '1. Scoperta'],
      ['4. Scoperta', '4. Scoperta'],
      [lines('1) a', '1)  b'), lines('1) a', '2)  b')],
      [lines('  7.\ta', '  7.\tb', '  7.\tc'), lines('  1.\ta', '  2.\tb', '  3.\tc')],
      // A bullet between numbers ends the block.
      [lines('5. a', '6. b', '• c', '8. d', '9. e'), lines('1. a', '2. b', '• c', '1. d', '2. e')],
      [lines('1492. a', '1492. b'), lines('1492. a', '1492. b')],
      [lines('9. a', '10. b', '11. c'), lines('1. a', '2. b', '3. c')],
    ];
    for (const [text, want] of cases) assert.equal(rinumera(text), want, JSON.stringify(text));
  });

  describe('from the inspector', () => {
    beforeEach(() => captureRange(null));

    it('applies to the whole text when nothing was captured', () => {
      const r = { id: 'n1', text: lines('a', 'b') };
      assert.equal(applyList(r, 'number'), r);
      assert.equal(r.text, lines('1. a', '2. b'));
    });

    it('applies to the captured lines of the node being edited, and only of that node', () => {
      captureRange('n1', { from: 1, to: 2 });
      const edited = { id: 'n1', text: lines('t', 'a', 'b', 'z') };
      const other = { id: 'n2', text: lines('t', 'a') };
      applyList(edited, 'bullet');
      applyList(other, 'bullet');
      assert.equal(edited.text, lines('t', '• a', '• b', 'z'));
      assert.equal(other.text, lines('• t', '• a'));
    });

    it('renumbers after applying, so removing a list in the middle splits the numbering', () => {
      captureRange('n1', { from: 1, to: 1 });
      const r = { id: 'n1', text: lines('1. a', '2. b', '3. c', '4. d') };
      applyList(r, 'none');
      assert.equal(r.text, lines('1. a', 'b', '1. c', '2. d'));
    });
  });
});

describe('list keys while editing', () => {
  it('recognises Ctrl+Shift+8 and 7 by the typed character or the physical key', () => {
    const cases = [
      [{ key: '*', code: 'Digit8', ctrlKey: true, shiftKey: true }, 'bullet'],
      [{ key: '(', code: 'Digit8', ctrlKey: true, shiftKey: true }, 'bullet'],
      [{ key: '8', code: 'KeyX', ctrlKey: true, shiftKey: true }, 'bullet'],
      [{ key: '/', code: 'Digit7', metaKey: true, shiftKey: true }, 'number'],
      [{ key: '7', code: 'Numpad7', ctrlKey: true, shiftKey: true }, 'number'],
      [{ key: '8', code: 'Digit8', ctrlKey: true }, null],
      [{ key: '8', code: 'Digit8', shiftKey: true }, null],
      [{ key: '8', code: 'Digit8', ctrlKey: true, shiftKey: true, altKey: true }, null],
      [{ key: '9', code: 'Digit9', ctrlKey: true, shiftKey: true }, null],
    ];
    for (const [e, want] of cases) assert.equal(listKeyOf(e), want, JSON.stringify(e));
  });

  it('finds the lines under a selection and selects lines back', () => {
    const text = lines('ab', 'cd', '', 'ef');
    // start, end → from, to
    for (const [start, end, from, to] of [
      [0, 0, 0, 0],
      [2, 2, 0, 0],
      [3, 3, 1, 1],
      [1, 7, 0, 3],
      [7, 1, 0, 3],
      [6, 6, 2, 2],
    ]) {
      assert.deepEqual(linesOfOffsets(text, start, end), { from, to }, `${start}-${end}`);
    }
    assert.deepEqual(offsetsOfLines(text, 1, 2), { start: 3, end: 6 });
    assert.deepEqual(offsetsOfLines(text, 0, 3), { start: 0, end: 9 });
    assert.deepEqual(offsetsOfLines(text, 3, 9), { start: 7, end: 9 });
  });

  it('counts a range on the text as the commit trims it', () => {
    // text as typed, range on it → range on the trimmed text
    const cases = [
      [lines('a', 'b'), { from: 1, to: 1 }, { from: 1, to: 1 }],
      [lines('', '  ', 'a', 'b'), { from: 3, to: 3 }, { from: 1, to: 1 }],
      [lines('', ' a', 'b'), { from: 0, to: 2 }, { from: 0, to: 1 }],
      [lines('\t', 'a'), { from: 1 }, { from: 0, to: Infinity }],
      // Only on lines the commit removes: the range is empty, a list there changes nothing.
      [lines('', '', 'a'), { from: 0, to: 1 }, { from: 0, to: -1 }],
    ];
    for (const [text, range, want] of cases) {
      assert.deepEqual(rangeOnTrimmed(text, range), want, JSON.stringify([text, range]));
    }
    captureRange('n1', rangeOnTrimmed(lines('', '', 'a'), { from: 0, to: 0 }));
    const r = { id: 'n1', text: 'a' };
    assert.equal(applyList(r, 'bullet').text, 'a');
    captureRange(null);
  });

  it('toggles a list on the chosen lines and keeps them selected', () => {
    const cases = [
      // text, type, range → { text, start, end } | null
      [lines('a', 'b', 'c'), 'bullet', { from: 0, to: 1 }, { text: lines('• a', '• b', 'c'), start: 0, end: 7 }],
      // All bullets already: the same key takes them away.
      [lines('• a', '• b'), 'bullet', null, { text: lines('a', 'b'), start: 0, end: 3 }],
      // A lone numbered line is not a list: numbering it again changes nothing.
      ['1. a', 'number', { from: 0, to: 0 }, null],
      // Bullets turned into numbers, then renumbered with the block below.
      [
        lines('• a', '• b', '7. c'),
        'number',
        { from: 0, to: 1 },
        { text: lines('1. a', '2. b', '3. c'), start: 0, end: 9 },
      ],
      [lines('x', 'a', 'b'), 'number', { from: 1, to: 5 }, { text: lines('x', '1. a', '2. b'), start: 2, end: 11 }],
      // Twice the same key gives the indented lines back as they were.
      [lines('  a', '  b'), 'bullet', null, { text: lines('  • a', '  • b'), start: 0, end: 11 }],
      [lines('  • a', '  • b'), 'bullet', null, { text: lines('  a', '  b'), start: 0, end: 7 }],
    ];
    for (const [text, type, range, want] of cases) {
      assert.deepEqual(toggleListInText(text, type, range), want, JSON.stringify([text, type, range]));
    }
  });
});

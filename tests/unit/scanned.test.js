import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  OCR_MAX_BYTES,
  answerToWords,
  fitsPage,
  isScannedText,
  ocrFileText,
  ocrSize,
  parseOcrFile,
  wordRuns,
  wordsContent,
  wordsPageText,
} from '../../src/app/pdf/scanned.js';
import { findInPage, compileQuery, hitRects } from '../../src/app/pdf/findtext.js';
import { multiplyTransforms as multiply } from '../../src/app/pdf/space.js';

const near = (actual, expected, message) =>
  assert.ok(
    actual.length === expected.length && actual.every((v, i) => Math.abs(v - expected[i]) < 1e-9),
    `${message}: ${JSON.stringify(actual)} ≠ ${JSON.stringify(expected)}`,
  );

// A recognised page of 600 × 800: "Il mito-" / "condrio è" on two lines, then a lone word.
const PAGE = {
  w: 600,
  h: 800,
  lines: [
    [50, 100, 200, 20],
    [50, 130, 180, 20],
    [50, 300, 60, 10],
  ],
  words: [
    ['Il', 50, 102, 20, 16, 0],
    ['mito-', 80, 100, 170, 20, 0],
    ['condrio', 50, 130, 120, 20, 1],
    ['è', 180, 132, 10, 14, 1],
    ['fine', 50, 300, 60, 10, 2],
  ],
};
const EXPECT = { langs: 'ita+eng', size: 1234, hash: 'ab'.repeat(32), pageCount: 3 };
const fileOf = (pages, over = {}) =>
  ocrFileText({ langs: EXPECT.langs, size: EXPECT.size, hash: EXPECT.hash, pages: new Map(pages), ...over });

describe('which pages are scanned', () => {
  it('should count a page with fewer than a handful of visible characters as a picture', () => {
    const cases = [
      ['', true],
      [' \n\t ', true],
      ['3', true],
      ['p. 1 2 3 4', true],
      ['Capitolo', false],
      ['La cellula eucariote', false],
    ];
    for (const [text, scanned] of cases) assert.equal(isScannedText(text), scanned, JSON.stringify(text));
  });
});

describe('the size a page is drawn at for recognition', () => {
  it('should draw at 300 dpi, but never past 4,000 px on the longer side', () => {
    const cases = [
      ['A4', 595.28, 841.89, { width: 2480, height: 3507, dpi: 300 }],
      ['US Letter', 612, 792, { width: 2550, height: 3300, dpi: 300 }],
      ['a poster', 2000, 3000, { width: 2666, height: 4000, dpi: 96 }],
      ['landscape, huge', 14400, 7200, { width: 4000, height: 2000, dpi: 30 }],
    ];
    for (const [name, w, h, expected] of cases) {
      const { width, height, dpi } = ocrSize(w, h);
      assert.deepEqual({ width, height, dpi }, expected, name);
    }
  });
});

describe("the host's answer as words in PDF space", () => {
  it('should scale boxes to the page, keep them inside it, and drop blank words and their lines', () => {
    // An image of 1200 × 1600 for a page of 600 × 800: two pixels a unit.
    const answer = {
      width: 1200,
      height: 1600,
      lines: [
        [100, 200, 400, 40, 0],
        [100, 300, 100, 40, 0],
        [1100, 1500, 200, 200, 1],
      ],
      words: [
        ['Il', 100, 204, 40, 32, 91, 0, 0],
        ['   ', 100, 300, 100, 40, 50, 1, 0],
        ['bordo', 1100, 1500, 200, 200, 80, 2, 1],
        [42, 0, 0, 1, 1, 50, 0, 0],
        ['senza riga', 0, 0, 1, 1, 50, 9, 0],
      ],
    };
    assert.deepEqual(answerToWords(answer, 600, 800), {
      w: 600,
      h: 800,
      lines: [
        [50, 100, 200, 20],
        [550, 750, 50, 50],
      ],
      words: [
        ['Il', 50, 102, 20, 16, 0],
        ['bordo', 550, 750, 50, 50, 1],
      ],
    });
  });
});

describe('the file kept beside the PDF', () => {
  it('should read back what it wrote for the same PDF and languages', () => {
    const pages = parseOcrFile(fileOf([[2, PAGE]]), EXPECT);
    assert.deepEqual([...pages], [[2, PAGE]]);
  });

  it('should not believe a file that is stale, damaged or hostile', () => {
    const page = (over) => ({ ...PAGE, ...over });
    const word = (w) => page({ words: [w] });
    const cases = [
      ['not JSON', '{"format":'],
      ['an array', '[]'],
      ['another format', fileOf([[1, PAGE]]).replace('tramelot-ocr', 'other')],
      ['another version', fileOf([[1, PAGE]]).replace('"version":1', '"version":2')],
      ['other languages', fileOf([[1, PAGE]], { langs: 'eng' })],
      ['another size (a replaced PDF)', fileOf([[1, PAGE]], { size: 1235 })],
      ['another hash (a replaced PDF)', fileOf([[1, PAGE]], { hash: 'cd'.repeat(32) })],
      ['a page past the end', fileOf([[4, PAGE]])],
      ['page 0', fileOf([[0, PAGE]])],
      ['a page written "01"', fileOf([[1, PAGE]]).replace('"1":', '"01":')],
      ['a page that is not a record', fileOf([[1, 'x']])],
      ['a box outside the page', fileOf([[1, word(['x', 590, 10, 20, 10, 0])]])],
      ['a negative box', fileOf([[1, word(['x', 10, 10, -5, 10, 0])]])],
      ['a huge number', fileOf([[1, word(['x', 1e308, 10, 5, 10, 0])]])],
      ['a word that is not text', fileOf([[1, word([12, 10, 10, 5, 10, 0])]])],
      ['a blank word', fileOf([[1, word([' ', 10, 10, 5, 10, 0])]])],
      ['a word of another line', fileOf([[1, word(['x', 10, 10, 5, 10, 7])]])],
      ['a word of a line that is not an index', fileOf([[1, word(['x', 10, 10, 5, 10, 0.5])]])],
      ['a huge page', fileOf([[1, page({ w: 1e9 })]])],
      ['too many words', fileOf([[1, page({ words: Array(20001).fill(['a', 1, 1, 1, 1, 0]) })]])],
    ];
    for (const [name, text] of cases) assert.equal(parseOcrFile(text, EXPECT), null, name);
  });

  it('should not even parse a file over the size limit', () => {
    const text = fileOf([[1, PAGE]]);
    const huge = text + ' '.repeat(OCR_MAX_BYTES - text.length + 1);
    assert.equal(parseOcrFile(huge, EXPECT), null);
  });

  it('should keep a page only for a page of the size it was recognised on', () => {
    assert.equal(fitsPage(PAGE, 600.3, 799.8), true);
    assert.equal(fitsPage(PAGE, 612, 792), false);
  });
});

describe('recognised words as text', () => {
  it('should read as lines, with spaces between the words and a line end after the last', () => {
    const runs = wordRuns(PAGE);
    assert.deepEqual(
      runs.map((r) => r.str),
      ['Il ', 'mito-', 'condrio ', 'è', 'fine'],
    );
    assert.deepEqual(
      runs.map((r) => r.eol),
      [false, true, false, true, true],
    );
    // A word with another after it reaches that word: a selection across the gap has no hole.
    assert.equal(runs[0].w, 30);
  });

  it('should be laid out by the engine on each word, whatever the page rotation and origin', () => {
    const ascent = 0.75;
    const viewports = [
      ['unrotated', [1, 0, 0, -1, 0, 800]],
      ['a media box not at 0', [1, 0, 0, -1, -10, 820]],
      ['turned a quarter', [0, 1, 1, 0, 0, 0]],
    ];
    for (const [name, viewport] of viewports) {
      const { items, styles } = wordsContent(PAGE, viewport, ascent);
      assert.equal(items.length, 5);
      assert.equal(styles[items[0].fontName].vertical, false);
      // Into PDF space the run is upright, its font as tall as its line, its baseline placed so
      // that the layer's top of the run (baseline − ascent × size) is the line's top.
      near(multiply(viewport, items[1].transform), [20, 0, 0, -20, 80, 100 + 0.75 * 20], name);
      near(multiply(viewport, items[2].transform), [20, 0, 0, -20, 50, 130 + 0.75 * 20], name);
      assert.equal(items[1].hasEOL, true);
      assert.equal(items[1].width, 170);
    }
  });

  it('should be found by the find, across a hyphenated line end, with boxes on the words', () => {
    const text = wordsPageText(PAGE);
    assert.equal(text.text, 'Il mito-\ncondrio è\nfine\n');
    const find = (query) => findInPage(text, compileQuery(query)).map((hit) => hitRects(text, hit));
    assert.deepEqual(find('fine'), [[{ x: 50, y: 300, w: 60, h: 10 }]]);
    const [across] = find('mitocondrio');
    assert.equal(across.length, 2, 'one box on each line');
    assert.deepEqual(
      across.map((r) => r.y),
      [100, 130],
    );
  });
});

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  A4_AREA,
  LABEL_BAND_MM,
  MAX_TILES,
  MM_PER_UNIT,
  OVERLAP_MM,
  legibilityQuestion,
  onePageScale,
  printedPt,
  rowLabel,
  tilePlan,
} from '../../src/app/printtiles.js';

const image = (width, height) => ({ x: -28, y: -28, width, height });
const near = (a, b, eps = 1e-6) => Math.abs(a - b) < eps;

describe('one-page legibility', () => {
  it('should work out the printed size of the smallest text', () => {
    // A 220-unit node alone: the one-page print blows it up well past 100 %.
    assert.ok(printedPt(13, onePageScale(276, 146)) > 20);
    // 13 units at 100 % is 13 px = 9.75 pt.
    assert.ok(near(printedPt(13, MM_PER_UNIT), 9.75));
  });

  it('should ask only below 6 pt, saying the size in Italian', () => {
    assert.equal(legibilityQuestion(image(800, 600), 13), null);
    const wide = legibilityQuestion(image(8000, 3000), 13);
    assert.match(wide, /^Su una pagina il testo più piccolo sarà stampato a \d+,\d pt\. Stampare su più pagine\?$/);
  });

  it('should say when 64 sheets cannot bring the text to 9 pt', () => {
    const huge = legibilityQuestion(image(200000, 150000), 13);
    assert.match(huge, / Su 64 pagine, il massimo, sarà stampato a \d+(,\d)? pt\.$/);
  });
});

describe('tiles', () => {
  const cases = [
    // name, image, smallest text, expected cols × rows, rotated
    ['tall board', image(1400, 6000), 13, 2, 6, false],
    ['wide board', image(6000, 1400), 13, 6, 2, true],
    ['square board is upright', image(3000, 3000), 13, 5, 3, false],
  ];
  for (const [name, img, smallest, cols, rows, rotated] of cases) {
    it(`should cover a ${name}`, () => {
      const plan = tilePlan(img, smallest);
      assert.equal(plan.rotated, rotated);
      assert.equal(plan.cols, cols, 'cols');
      assert.equal(plan.rows, rows, 'rows');
      assert.equal(plan.tiles.length, cols * rows);
      assert.ok(plan.scale <= MM_PER_UNIT + 1e-12, 'never above 100 %');
      const last = plan.tiles.at(-1);
      assert.ok(last.x + last.w >= img.x + img.width - 1e-6, 'the last column reaches the right edge');
      assert.ok(last.y + last.h >= img.y + img.height - 1e-6, 'the last row reaches the bottom');
    });
  }

  it('should print the smallest text at 9 pt when 100 % allows it, else at 100 %', () => {
    const plan = tilePlan(image(6000, 1400), 14);
    assert.ok(near(plan.smallestPt, 9));
    assert.equal(plan.lowered, false);
    assert.ok(near(tilePlan(image(6000, 1400), 8).scale, MM_PER_UNIT));
  });

  it('should give a board that already reads well on one sheet a single tile holding it whole', () => {
    const plan = tilePlan(image(300, 200), 13);
    assert.equal(plan.tiles.length, 1);
    // Turned, the sheet is 273 mm wide and 186 mm high, less the label's strip.
    assert.ok(near(plan.scale, (A4_AREA.width - LABEL_BAND_MM) / 200));
    assert.ok(plan.scale < onePageScale(300, 200));
  });

  it('should overlap neighbours by 10 mm on paper and label rows by letter, columns by number', () => {
    const plan = tilePlan(image(1400, 6000), 13);
    const [a1, a2, b1] = plan.tiles;
    assert.deepEqual(
      plan.tiles.slice(0, 4).map((t) => t.label),
      ['A1', 'A2', 'B1', 'B2'],
    );
    assert.ok(near((a1.x + a1.w - a2.x) * plan.scale, OVERLAP_MM));
    assert.ok(near((a1.y + a1.h - b1.y) * plan.scale, OVERLAP_MM));
    assert.ok(near(a1.w * plan.scale, A4_AREA.width));
    assert.ok(near(a1.h * plan.scale, A4_AREA.height - LABEL_BAND_MM), 'the sheet less the label’s strip');
  });

  it('should lower the scale to fit 64 tiles and say so', () => {
    const plan = tilePlan(image(100000, 80000), 13);
    assert.equal(plan.lowered, true);
    assert.ok(plan.tiles.length <= MAX_TILES && plan.tiles.length > 48, `${plan.tiles.length} tiles`);
    assert.ok(plan.smallestPt < 9);
  });

  it('should name rows past Z as a spreadsheet does', () => {
    assert.deepEqual([0, 25, 26, 27, 51, 52].map(rowLabel), ['A', 'Z', 'AA', 'AB', 'AZ', 'BA']);
  });
});

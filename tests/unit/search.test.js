import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { countLabel, findMatches, keepPosition, normalizza, stepIndex } from '../../src/app/main/searchtext.js';

describe('normalizza', () => {
  const cases = [
    ['Però è vero', 'pero e vero'],
    ['Perché', 'perche'],
    ['• Cellula', 'cellula'],
    ['  - primo\n\t12) secondo\n3. terzo', 'primo\nsecondo\nterzo'],
    ['versione 1.2', 'versione 1.2'],
    ['1.5 litri', '1.5 litri'], // no blank after the dot: not a marker
    ['-5 gradi', '-5 gradi'],
    [undefined, ''],
    [null, ''],
  ];
  for (const [text, expected] of cases)
    it(`${JSON.stringify(text)} → ${JSON.stringify(expected)}`, () => assert.equal(normalizza(text), expected));
});

describe('findMatches', () => {
  const nodes = [
    { id: 'a', text: 'Cellula animale', x: 300, y: 100 },
    { id: 'b', text: '• Cellula vegetale', x: 100, y: 100 },
    { id: 'c', text: 'La CELLULA', x: 50, y: 400 },
    { id: 'd', text: '1. Mitosi', x: 0, y: 0 },
    { id: 'e', text: 'versione 1.2', x: 0, y: 50 },
    { id: 'f', x: 0, y: 0 },
  ];

  it('visits matches top to bottom, then left to right, blind to case, accents and markers', () => {
    assert.deepEqual(findMatches(nodes, '  cellula '), ['b', 'a', 'c']);
  });

  it('does not find a list marker, but finds the same characters in the text', () => {
    assert.deepEqual(findMatches(nodes, '1.'), ['e']);
  });

  for (const query of ['', '   ', '\t']) {
    it(`a blank query ${JSON.stringify(query)} matches nothing`, () => assert.deepEqual(findMatches(nodes, query), []));
  }
});

describe('stepping and the count', () => {
  it('keeps the current node when it still matches, else starts at the first', () => {
    assert.equal(keepPosition(['x', 'y', 'z'], 'z'), 2);
    assert.equal(keepPosition(['x', 'y'], 'z'), 0);
    assert.equal(keepPosition([], 'z'), -1);
  });

  it('wraps at both ends', () => {
    assert.equal(stepIndex(3, 1, 4), 0);
    assert.equal(stepIndex(0, -1, 4), 3);
    assert.equal(stepIndex(0, 1, 1), 0);
  });

  it('labels: empty for a blank field, position/count, "nessuna"', () => {
    assert.equal(countLabel('  ', -1, 0), '');
    assert.equal(countLabel('cell', 1, 5), '2/5');
    assert.equal(countLabel('zzz', -1, 0), 'nessuna');
  });
});

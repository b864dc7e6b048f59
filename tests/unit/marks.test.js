import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { countByDocument, firstLine, pageMarks } from '../../src/app/pdf/marks.js';

const SIZE = { w: 600, h: 800 };
const node = (id, docId, page, rects, text = `nota ${id}`) => ({ id, text, source: { docId, page, rects, text } });
const r = (x, y, w = 100, h = 12) => ({ x, y, w, h });

describe('marks of a page', () => {
  const nodes = [
    node('a', 'd1', 3, [r(10, 10), r(10, 24)]),
    node('b', 'd1', 4, [r(10, 10)]),
    node('c', 'd2', 3, [r(10, 10)]),
    { id: 'plain', text: 'senza fonte', source: null },
    node('out', 'd1', 3, [r(700, 10), r(-200, 10, 100), r(10, 900)]),
    node('edge', 'd1', 3, [r(550, 790, 100, 20)]),
    node('odd', 'd1', 3, [null, { x: 'a' }, r(1, 1, 0, 5), r(1, 1, NaN)]),
    { id: 'broken', source: { docId: 'd1', page: 3, rects: 'x' } },
  ];
  const marks = pageMarks(nodes, 'd1', 3, SIZE, (n) => `colour of ${n.id}`);

  it('should mark every rectangle of the nodes from this document and page, in board order', () => {
    assert.deepEqual(
      marks.map((m) => [m.nodeId, m.rect.y, m.color]),
      [
        ['a', 10, 'colour of a'],
        ['a', 24, 'colour of a'],
        ['edge', 790, 'colour of edge'],
      ],
    );
  });

  it('should clip to the page and draw nothing for rectangles off it or unusable', () => {
    assert.deepEqual(marks.at(-1).rect, { x: 550, y: 790, w: 50, h: 10 });
    assert.equal(
      marks.some((m) => ['out', 'odd', 'broken'].includes(m.nodeId)),
      false,
    );
  });

  it('should name the node by its first line', () => {
    assert.equal(marks[0].title, 'nota a');
    assert.deepEqual(['\n\n  Prima riga \nseconda', '', undefined, 5].map(firstLine), ['Prima riga', '', '', '']);
  });
});

describe('nodes by document', () => {
  it('should count the nodes from each document', () => {
    const counts = countByDocument([
      node('a', 'd1', 1, []),
      node('b', 'd1', 2, []),
      node('c', 'd2', 1, []),
      { id: 'x' },
    ]);
    assert.deepEqual(
      [...counts],
      [
        ['d1', 2],
        ['d2', 1],
      ],
    );
  });
});

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  anchorForSide,
  checkCanvas,
  colorFromCanvas,
  fromCanvas,
  hexOf,
  sideOf,
  sourceLine,
  toCanvas,
} from '../../src/app/jsoncanvas.js';
import { newEdge, newGroup, newNode, newSourceRef, FROM_PDF_BORDER } from '../../src/app/model.js';

const box = (x, y, w = 100, h = 50) => ({ x, y, w, h });

function maker() {
  return { projectId: 'p', newNode, newEdge, newGroup };
}

describe('colours', () => {
  it('should write fixed colours as hex and leave theme colours out', () => {
    const cases = [
      ['#abc', '#AABBCC'],
      ['#C8A96E', '#C8A96E'],
      ['rgba(200,169,110,.55)', '#C8A96E'],
      ['rgb(0, 128, 255)', '#0080FF'],
      ['91,141,217', '#5B8DD9'],
      ['var(--border)', null],
      ['rgb(300,0,0)', null],
      [42, null],
    ];
    for (const [ours, hex] of cases) assert.equal(hexOf(ours), hex, String(ours));
  });

  it('should read presets and hex colours and ignore anything else', () => {
    const cases = [
      ['1', '#E5484D'],
      ['6', '#8E4EC6'],
      ['#ff0000', '#FF0000'],
      ['7', null],
      ['red', null],
      ['#12345', null],
      [3, null],
      [null, null],
    ];
    for (const [color, ours] of cases) assert.equal(colorFromCanvas(color), ours, String(color));
  });
});

describe('edge sides and ends', () => {
  const left = box(0, 0);
  const right = box(300, 0);
  const below = box(0, 300);

  it('should name the side the drawn path leaves from, automatic or placed', () => {
    const cases = [
      ['automatic towards the right', left, right, null, 'right'],
      ['automatic towards the left', right, left, null, 'left'],
      ['automatic downwards', left, below, null, 'bottom'],
      ['automatic upwards', below, left, null, 'top'],
      ['placed on the top', left, right, { t: 0.1 }, 'top'],
      ['placed on the bottom', left, right, { t: 0.6 }, 'bottom'],
      ['placed on the left', left, right, { t: 0.9 }, 'left'],
      ['an odd anchor counts as automatic', left, right, { t: 'x' }, 'right'],
    ];
    for (const [name, a, b, anchor, side] of cases) assert.equal(sideOf(a, b, anchor), side, name);
  });

  it('should keep an end automatic when the side asked is the one it leaves from anyway', () => {
    assert.equal(anchorForSide(left, right, 'right'), null);
    assert.equal(anchorForSide(left, right, undefined), null);
    assert.equal(anchorForSide(left, right, 'middle'), null);
  });

  it('should place an end on the middle of any other side, and read that side back', () => {
    for (const side of ['top', 'bottom', 'left']) {
      const anchor = anchorForSide(left, right, side);
      assert.ok(anchor && Number.isFinite(anchor.t), side);
      assert.equal(sideOf(left, right, anchor), side, side);
    }
  });
});

describe('board to canvas and back', () => {
  function sampleBoard() {
    const a = { ...newNode('p', { x: 0, y: 0, text: 'Cellula' }), id: 'a' };
    const b = { ...newNode('p', { x: 400, y: 0, text: 'Nucleo' }), id: 'b' };
    const src = newSourceRef('doc1', 12, [{ x: 10, y: 20, w: 100, h: 12 }], 'Il nucleo contiene il DNA');
    const c = { ...newNode('p', { x: 0, y: 300, text: 'Il nucleo contiene il DNA', source: src }), id: 'c' };
    c.style.borderColor = FROM_PDF_BORDER;
    const e1 = { ...newEdge('p', 'a', 'b'), id: 'e1' };
    const e2 = { ...newEdge('p', 'a', 'c'), id: 'e2', anchorFrom: { t: 0.9 } };
    e2.style.capEnd = 'none';
    e2.style.capStart = 'arrow';
    const g = { ...newGroup('p', ['a', 'b'], 'Struttura'), id: 'g', color: '91,141,217' };
    return { nodes: [a, b, c], edges: [e1, e2], groups: [g], documents: [{ id: 'doc1', name: 'Biologia' }] };
  }

  it('should write groups first, then text nodes, then edges with sides and ends', () => {
    const canvas = toCanvas(sampleBoard());
    assert.deepEqual(
      canvas.nodes.map((n) => [n.type, n.id]),
      [
        ['group', 'g'],
        ['text', 'a'],
        ['text', 'b'],
        ['text', 'c'],
      ],
    );
    const [group, a, , c] = canvas.nodes;
    assert.equal(group.label, 'Struttura');
    assert.equal(group.color, '#5B8DD9');
    assert.ok(group.x < a.x && group.y < a.y, 'the group box holds its members');
    assert.deepEqual([a.x, a.y, a.width, a.height], [0, 0, 220, 90]);
    assert.equal(a.color, undefined, 'a theme colour is no colour');
    assert.equal(c.text, `Il nucleo contiene il DNA\n\n${sourceLine('Biologia', 12)}`);
    assert.deepEqual(
      canvas.edges.map((e) => [e.fromNode, e.fromSide, e.fromEnd, e.toNode, e.toSide, e.toEnd]),
      [
        ['a', 'right', 'none', 'b', 'left', 'arrow'],
        ['a', 'left', 'arrow', 'c', 'top', 'none'],
      ],
    );
    JSON.parse(JSON.stringify(canvas));
  });

  it('should come back with the same texts, geometry, edges, group and passage', () => {
    const board = sampleBoard();
    const back = fromCanvas(JSON.parse(JSON.stringify(toCanvas(board))), maker());
    assert.deepEqual(back.counts, { converted: 0, skippedNodes: 0, droppedEdges: 0 });
    const key = (n) => [n.text, n.x, n.y, n.w, n.h];
    assert.deepEqual(back.nodes.map(key), board.nodes.map(key));
    const textOfId = new Map(back.nodes.map((n) => [n.id, n.text]));
    assert.deepEqual(
      back.edges.map((e) => [textOfId.get(e.from), textOfId.get(e.to), e.style.capStart, e.style.capEnd]),
      [
        ['Cellula', 'Nucleo', 'none', 'arrow'],
        ['Cellula', 'Il nucleo contiene il DNA', 'arrow', 'none'],
      ],
    );
    assert.equal(back.edges[0].anchorFrom, null, 'an automatic end stays automatic');
    assert.equal(sideOf(back.nodes[0], back.nodes[2], back.edges[1].anchorFrom), 'left');
    assert.equal(back.groups.length, 1);
    assert.equal(back.groups[0].name, 'Struttura');
    assert.equal(back.groups[0].color, '91,141,217');
    assert.deepEqual(
      back.groups[0].nodeIds.map((id) => textOfId.get(id)),
      ['Cellula', 'Nucleo'],
    );
    const passage = back.nodes[2];
    assert.deepEqual(passage.source, board.nodes[2].source);
    assert.equal(passage.style.borderColor, FROM_PDF_BORDER);
    assert.deepEqual(back.pendingDocs, [{ id: 'doc1', name: 'Biologia', pageCount: 0 }]);
  });

  it('should read a canvas written by another tool', () => {
    const canvas = {
      nodes: [
        { id: 'g1', type: 'group', x: -20, y: -60, width: 700, height: 300, label: 'Esterno', color: '2' },
        { id: 'g2', type: 'group', x: 0, y: 0, width: 600, height: 200, label: 'Interno' },
        { id: 't1', type: 'text', x: 10, y: 10, width: 200, height: 60, text: '# Titolo', color: '#FF0000' },
        { id: 't2', type: 'text', x: 300, y: 10, width: 200, height: 60, text: 'Due' },
        { id: 'f1', type: 'file', x: 10, y: 400, width: 200, height: 60, file: 'note/a.md', subpath: '#Capitolo' },
        { id: 'l1', type: 'link', x: 300, y: 400, width: 200, height: 60, url: 'https://example.org' },
        { id: 'x1', type: 'text', x: 'a', y: 0, width: 10, height: 10, text: 'senza posto' },
        { id: 'x2', type: 'text', y: 0, width: 10, height: 10, text: 'senza x' },
        { id: 'x3', type: 'picture', x: 0, y: 0, width: 10, height: 10 },
      ],
      edges: [
        { id: 'e1', fromNode: 't1', toNode: 't2' },
        { id: 'e2', fromNode: 't1', toNode: 'f1', fromSide: 'bottom', toSide: 'top', fromEnd: 'arrow', toEnd: 'none' },
        { id: 'e3', fromNode: 't1', toNode: 'nowhere' },
        { id: 'e4', fromNode: 'x1', toNode: 't2' },
        null,
      ],
    };
    const out = fromCanvas(canvas, maker());
    assert.deepEqual(out.counts, { converted: 2, skippedNodes: 3, droppedEdges: 3 });
    assert.deepEqual(
      out.nodes.map((n) => n.text),
      ['# Titolo', 'Due', 'File: note/a.md#Capitolo', 'Link: https://example.org'],
    );
    assert.equal(out.nodes[0].style.borderColor, '#FF0000');
    assert.equal(out.nodes[1].style.borderColor, 'var(--border)');
    assert.deepEqual(
      out.groups.map((g) => [g.name, g.nodeIds.length]),
      [['Interno', 2]],
      'members join the smallest group around them; a group left with fewer than two is none',
    );
    const [plain, sided] = out.edges;
    assert.deepEqual([plain.style.capStart, plain.style.capEnd], ['none', 'arrow'], 'the format’s default ends');
    assert.deepEqual([sided.style.capStart, sided.style.capEnd], ['arrow', 'none']);
    assert.equal(sided.anchorFrom, null, 'bottom is where it leaves anyway');
  });

  it('should refuse what is not a canvas, with a message for the student', () => {
    for (const data of [null, 3, 'x', [], {}, { format: 'tramelot' }, { nodes: {} }, { nodes: [], edges: 'no' }]) {
      assert.throws(() => checkCanvas(data, 'a.canvas'), /"a\.canvas" non è un file JSON Canvas/, JSON.stringify(data));
    }
    checkCanvas({ nodes: [] }, 'vuoto.canvas');
    checkCanvas({ nodes: [], edges: [] }, 'a.canvas');
  });

  it('should drop a forged passage and keep the text as it stands', () => {
    const canvas = {
      nodes: [
        {
          id: 'a',
          type: 'text',
          x: 0,
          y: 0,
          width: 10,
          height: 10,
          text: 'x\n\nFonte: A, p. 1',
          tramelotSource: { line: 'Fonte: A, p. 1', source: { docId: 5 } },
        },
      ],
    };
    const out = fromCanvas(canvas, maker());
    assert.equal(out.nodes[0].text, 'x\n\nFonte: A, p. 1');
    assert.equal(out.nodes[0].source, null);
    assert.deepEqual(out.pendingDocs, []);
  });
});

describe('canvas import file', () => {
  it('should refuse a file over the import limit before reading it', async () => {
    const { parseCanvasImport, MAX_IMPORT_BYTES } = await import('../../src/app/export.js');
    let read = false;
    const huge = {
      name: 'enorme.canvas',
      size: 200 * 1024 * 1024,
      text: async () => {
        read = true;
        return '{}';
      },
    };
    await assert.rejects(parseCanvasImport(huge), /"enorme\.canvas" è troppo grande per essere importato/);
    assert.equal(read, false);
    assert.ok(MAX_IMPORT_BYTES < huge.size);
  });

  it('should refuse text that is not JSON, not a canvas, or a note over the text limit', async () => {
    const { parseCanvasImport, MAX_NOTE_TEXT } = await import('../../src/app/export.js');
    const file = (text) => ({ name: 'a.canvas', size: text.length, text: async () => text });
    const long = JSON.stringify({ nodes: [{ type: 'link', url: 'x'.repeat(MAX_NOTE_TEXT + 1) }] });
    for (const [text, message] of [
      ['{"nodes": [', /non è un file JSON leggibile/],
      ['[]', /non è un file JSON Canvas/],
      [long, /ha una nota di 100\.001 caratteri/],
    ])
      await assert.rejects(parseCanvasImport(file(text)), message, text.slice(0, 20));
    assert.deepEqual(await parseCanvasImport(file('{"nodes": [], "edges": []}')), { nodes: [], edges: [] });
  });

  it('should say in the import notice what was turned into text, skipped and dropped', async () => {
    const { canvasImportedMessage } = await import('../../src/app/home/format.js');
    const none = { converted: 0, skippedNodes: 0, droppedEdges: 0 };
    assert.equal(canvasImportedMessage(none, 0), 'Progetto importato');
    assert.equal(
      canvasImportedMessage({ converted: 1, skippedNodes: 2, droppedEdges: 1 }, 0),
      'Progetto importato (1 elemento trasformato in testo, 2 nodi saltati, 1 freccia scartata)',
    );
    assert.equal(
      canvasImportedMessage({ ...none, converted: 3 }, 0),
      'Progetto importato (3 elementi trasformati in testo)',
    );
  });
});

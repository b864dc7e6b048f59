import { describe, it, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  newProject,
  newDocument,
  newNode,
  newEdge,
  newGroup,
  newSourceRef,
  NODE_STYLE,
  EDGE_STYLE,
  GROUP_COLORS,
  FROM_PDF_BORDER,
} from '../../src/app/model.js';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const NOW = Date.UTC(2027, 2, 5, 14, 7, 9, 123);

beforeEach(() => mock.timers.enable({ apis: ['Date'], now: NOW }));
afterEach(() => mock.timers.reset());

describe('record factories', () => {
  it('create every field, in order, with fresh ids and the current time', () => {
    const file = { name: 'Dispensa.pdf' };
    const cases = [
      [newProject('Fisica'), ['id', 'name', 'createdAt', 'updatedAt', 'viewport', 'splitRatio']],
      [newDocument('p', file, 12), ['id', 'projectId', 'name', 'blob', 'pageCount', 'addedAt']],
      [newNode('p', { x: 1, y: 2 }), ['id', 'projectId', 'x', 'y', 'w', 'h', 'text', 'source', 'image', 'style']],
      [newEdge('p', 'a', 'b'), ['id', 'projectId', 'from', 'to', 'style', 'anchorFrom', 'anchorTo']],
      [newGroup('p', ['a', 'b']), ['id', 'projectId', 'name', 'nodeIds', 'color', 'createdAt']],
    ];
    const ids = new Set();
    for (const [record, keys] of cases) {
      assert.deepEqual(Object.keys(record), keys);
      assert.match(record.id, UUID_V4);
      ids.add(record.id);
    }
    assert.equal(ids.size, cases.length);

    const project = cases[0][0];
    assert.equal(project.createdAt, NOW);
    assert.equal(project.updatedAt, NOW);
    assert.deepEqual(project.viewport, { panX: 0, panY: 0, zoom: 1 });
    assert.deepEqual(Object.keys(project.viewport), ['panX', 'panY', 'zoom']);
    assert.equal(project.splitRatio, 0.5);
    assert.equal(cases[1][0].addedAt, NOW);
    assert.equal(cases[1][0].blob, file);
    assert.equal(cases[4][0].createdAt, NOW);
  });

  it('trim names and fall back to the default ones', () => {
    const cases = [
      [newProject('   ').name, 'Progetto senza nome'],
      [newProject().name, 'Progetto senza nome'],
      [newProject('  Fisica  ').name, 'Fisica'],
      [newGroup('p', ['a', 'b'], '').name, 'Gruppo'],
      [newGroup('p', ['a', 'b']).name, 'Gruppo'],
      [newGroup('p', ['a', 'b'], ' Cause ').name, 'Cause'],
    ];
    for (const [actual, expected] of cases) assert.equal(actual, expected);
  });

  it('name a document after its file with one trailing ".pdf" removed', () => {
    const cases = [
      ['Relazione.Finale.PDF', 'Relazione.Finale'],
      ['appunti.pdf.pdf', 'appunti.pdf'],
      [' spazio.pdf', ' spazio'],
      ['note.Pdf ', 'note.Pdf '],
      ['senza estensione', 'senza estensione'],
    ];
    for (const [fileName, expected] of cases) {
      assert.equal(newDocument('p', { name: fileName }, 1).name, expected, fileName);
    }
  });

  it('take a forced document id when one is given', () => {
    assert.equal(newDocument('p', { name: 'a.pdf' }, 3, 'old-id').id, 'old-id');
  });
});

describe('nodes', () => {
  it('are 220 × 90 text boxes by default, with the default style', () => {
    const node = newNode('p', { x: 10, y: 20 });
    assert.deepEqual(
      { x: node.x, y: node.y, w: node.w, h: node.h, text: node.text, source: node.source, image: node.image },
      { x: 10, y: 20, w: 220, h: 90, text: '', source: null, image: null },
    );
    assert.deepEqual(node.style, { ...NODE_STYLE });
    assert.equal(node.style.borderColor, 'var(--border)');
  });

  it('take the border of PDF passages when they have a source, and nothing else changes', () => {
    const source = newSourceRef('d', 1, [{ x: 1, y: 2, w: 3, h: 4 }], 'testo');
    const node = newNode('p', { x: 0, y: 0, text: 'testo', source });
    assert.equal(FROM_PDF_BORDER, 'rgba(200,169,110,.55)');
    assert.deepEqual(node.style, { ...NODE_STYLE, borderColor: FROM_PDF_BORDER });
    assert.equal(node.source, source);
  });

  it('take the size of their image', () => {
    const image = { dataUrl: 'data:image/png;base64,AAAA', w: 400, h: 225 };
    const node = newNode('p', { x: 0, y: 0, image });
    assert.equal(node.w, 400);
    assert.equal(node.h, 225);
  });

  it('own their style: changing it touches neither the defaults nor other nodes', () => {
    const a = newNode('p', { x: 0, y: 0 });
    const b = newNode('p', { x: 0, y: 0 });
    a.style.bg = 'red';
    a.style.bold = true;
    assert.equal(NODE_STYLE.bg, 'var(--bg3)');
    assert.equal(NODE_STYLE.bold, false);
    assert.equal(b.style.bg, 'var(--bg3)');
  });
});

describe('edges, groups and sources', () => {
  it('a new edge has automatic anchors, a solid line of 2 and an arrow at its end only', () => {
    const edge = newEdge('p', 'a', 'b');
    assert.equal(edge.anchorFrom, null);
    assert.equal(edge.anchorTo, null);
    assert.deepEqual(edge.style, { dash: 'solid', width: 2, color: 'var(--text3)', capStart: 'none', capEnd: 'arrow' });
    edge.style.width = 4;
    assert.equal(EDGE_STYLE.width, 2);
  });

  it("a group's members are a copy of the list given", () => {
    const ids = ['a', 'b'];
    const group = newGroup('p', ids);
    ids.push('c');
    assert.deepEqual(group.nodeIds, ['a', 'b']);
  });

  it('group tints are the five colours, all of them in use', () => {
    assert.deepEqual(GROUP_COLORS, ['200,169,110', '91,141,217', '76,175,130', '155,127,212', '232,168,56']);
    const seen = new Set();
    for (let i = 0; i < 300; i++) seen.add(newGroup('p', ['a', 'b']).color);
    assert.deepEqual([...seen].sort(), [...GROUP_COLORS].sort());
  });

  it('a source keeps its rectangles in its own copy and its text trimmed', () => {
    const rects = [{ x: 72.5, y: 100, w: 300.25, h: 12 }];
    const ref = newSourceRef('doc', 3, rects, '  un passaggio \n');
    assert.deepEqual(Object.keys(ref), ['docId', 'page', 'rects', 'text']);
    assert.deepEqual(ref, { docId: 'doc', page: 3, rects, text: 'un passaggio' });
    rects[0].x = 0;
    assert.equal(ref.rects[0].x, 72.5);
  });
});

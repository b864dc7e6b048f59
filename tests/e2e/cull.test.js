// A large board (from CULL_FROM records on a layer), in the real application: only the node
// views and edges near the visible part are in the page; they come in, in drawing order and with their marks, as
// the board moves there; the hit test and undo work on nodes that were out of the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startApp, tempDir, waitUntil } from './harness.js';
import { edgeRecord as edge, nodeRecord, openProject, prepare, writeProject } from './boardkit.js';
import { CULL_FROM } from '../../src/app/canvas/cull.js';

const PROJECT = '00000000-0000-4000-8000-0000000000c1';
const note = (id, x, y) => nodeRecord(id, x, y, { text: id });

describe('a board larger than the view', () => {
  let app;
  let root;

  before(async () => {
    root = tempDir('tramelot-e2e-cull-');
    // "far" and "top" overlap far to the right; "top" is drawn above "far".
    const nodes = [note('near', 100, 100), note('far', 20000, 100), note('top', 20100, 150)];
    const edges = [edge('e-long', 'near', 'far'), edge('e-far', 'far', 'top')];
    // Enough filler nodes and edges, far below both places, to make the board large: they are
    // out of sight of every view used here.
    for (let i = 0; i < CULL_FROM; i++) {
      nodes.push(note(`f-${i}`, (i % 40) * 300, 60000 + Math.floor(i / 40) * 200));
      edges.push(edge(`fe-${i}`, `f-${i}`, `f-${(i + 1) % CULL_FROM}`));
    }
    writeProject(root, { id: PROJECT, name: 'Grande', nodes, edges });
    app = await startApp();
    await prepare(app, root);
    await openProject(app, PROJECT);
    await waitUntil(() => app.exec(() => document.querySelectorAll('#board-nodes .node').length > 0), {
      message: 'the board drawn',
    });
  });

  after(async () => {
    await app?.close();
    fs.rmSync(root, { recursive: true, force: true });
  });

  const page = () =>
    app.exec(() => ({
      nodes: [...document.querySelectorAll('#board-nodes .node')].map((v) => [
        v.dataset.id,
        v.classList.contains('selected'),
      ]),
      edges: [...document.querySelectorAll('#board-edges .edge-line')].map((l) => [l.dataset.id, l.hasAttribute('d')]),
    }));

  test('views come in and go as the board moves, in drawing order, with their marks', async () => {
    assert.deepEqual(await page(), {
      nodes: [['near', false]],
      // The long edge reaches into the view; the far one does not.
      edges: [['e-long', true]],
    });
    await app.run(async () => {
      (await window.__mod('canvas/node.js')).selectAll();
      (await window.__mod('canvas/board.js')).setViewport({ panX: -19900, panY: 0, zoom: 1 });
    });
    await app.nextFrame();
    assert.deepEqual(await page(), {
      nodes: [
        ['far', true],
        ['top', true],
      ],
      edges: [
        ['e-long', true],
        ['e-far', true],
      ],
    });
    // The point both cover belongs to the node drawn on top.
    const hit = await app.run(async () => {
      const nodes = await window.__mod('canvas/node.js');
      const r = document.querySelector('.node[data-id="far"]').getBoundingClientRect();
      return nodes.nodeAt(r.right - 10, r.bottom - 10)?.id ?? null;
    });
    assert.equal(hit, 'top');
  });

  test('undoing the deletion of a node out of the page brings it back in its place, with its edges', async () => {
    await app.run(async () => {
      const nodes = await window.__mod('canvas/node.js');
      nodes.clearSelected();
      (await window.__mod('canvas/board.js')).setViewport({ panX: 0, panY: 0, zoom: 1 });
      await (await window.__mod('main/edit.js')).deleteNode(nodes.getRecord('far'));
    });
    const records = () =>
      app.run(async () => ({
        nodes: (await window.__mod('canvas/node.js'))
          .allRecords()
          .map((r) => r.id)
          .filter((id) => !id.startsWith('f-')),
        edges: (await window.__mod('canvas/edge.js'))
          .allRecords()
          .map((r) => r.id)
          .filter((id) => !id.startsWith('fe-')),
      }));
    assert.deepEqual(await records(), { nodes: ['near', 'top'], edges: [] });
    await app.run(async () => (await window.__mod('main/undo.js')).undo());
    assert.deepEqual(await records(), { nodes: ['near', 'far', 'top'], edges: ['e-long', 'e-far'] });
    await app.run(async () => (await window.__mod('canvas/board.js')).setViewport({ panX: -19900, panY: 0, zoom: 1 }));
    await app.nextFrame();
    assert.deepEqual((await page()).nodes, [
      ['far', false],
      ['top', false],
    ]);
  });
});

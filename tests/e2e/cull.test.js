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
    // A grid far above, 30 by 20 nodes joined in rows, to zoom out over.
    for (let j = 0; j < 20; j++) {
      for (let i = 0; i < 30; i++) {
        nodes.push(note(`f-g-${i}-${j}`, i * 300, -30000 + j * 200));
        if (i > 0) edges.push(edge(`fe-g-${i}-${j}`, `f-g-${i - 1}-${j}`, `f-g-${i}-${j}`));
      }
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
      (await window.__mod('canvas/nodemarks.js')).clearSelected();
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

  test('a jump out of the zoom puts in at once every view on screen, the rest once the view stands still', async () => {
    const r = await app.run(async () => {
      const vp = await window.__mod('canvas/board.js');
      const nodes = await window.__mod('canvas/node.js');
      const edges = await window.__mod('canvas/edge.js');
      const cull = await window.__mod('canvas/cull.js');
      const { meets } = await window.__mod('geometry.js');
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      vp.setViewport({ panX: 0, panY: 0, zoom: 1 });
      vp.centerOn(4400, -28100);
      for (let k = 0; k < 5; k++) await frame();
      const pane = document.querySelector('.board-viewport');
      const grid = nodes.allRecords().filter((n) => n.id.startsWith('f-g-'));
      const rows = edges.allRecords().filter((e) => e.id.startsWith('fe-g-'));
      const inPage = () => ({
        nodes: new Set([...document.querySelectorAll('#board-nodes .node')].map((v) => v.dataset.id)),
        edges: new Set([...document.querySelectorAll('#board-edges .edge-line')].map((l) => l.dataset.id)),
      });
      await frame();
      vp.setZoom(0.3);
      await null; // the layers follow the view before anything is drawn
      const first = inPage();
      const visible = cull.visibleRect(vp.getViewport(), pane.clientWidth, pane.clientHeight);
      const kept = cull.keptRect(visible, 0.3);
      const onScreen = grid.filter((n) => meets(visible, cull.keptBox(n))).map((n) => n.id);
      const wanted = grid.filter((n) => meets(kept, cull.keptBox(n))).map((n) => n.id);
      const seen = new Set(onScreen);
      const rowsOnScreen = rows.filter((e) => seen.has(e.from) && seen.has(e.to)).map((e) => e.id);
      for (let k = 0; k < 60; k++) await frame();
      const rested = inPage();
      return {
        onScreen: onScreen.length,
        wanted: wanted.length,
        first: grid.filter((n) => first.nodes.has(n.id)).length,
        missingAtOnce: onScreen.filter((id) => !first.nodes.has(id)),
        rowsMissingAtOnce: rowsOnScreen.filter((id) => !first.edges.has(id)),
        missingRested: wanted.filter((id) => !rested.nodes.has(id)),
        rowsRested: rows.filter((e) => rested.edges.has(e.id)).length,
      };
    });
    assert.ok(r.onScreen > 20, `${r.onScreen} nodes on screen`);
    assert.deepEqual([r.missingAtOnce, r.rowsMissingAtOnce], [[], []], 'no hole in the frame of the jump');
    assert.ok(r.first < r.wanted, `the margin waited: ${r.first} of ${r.wanted} at once`);
    assert.deepEqual(r.missingRested, [], 'the margin filled once the view stood still');
    assert.ok(r.rowsRested > r.onScreen, `${r.rowsRested} edges in the page`);
  });
});

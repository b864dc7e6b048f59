// The board as a JSON Canvas file in the real application: "Esporta JSON Canvas…" from the board
// menu (a real secondary click), the host's save dialog answered by the test's dialog file, and
// the file imported back on the home screen, where the file chooser is native: the file is handed
// to the home screen's file field as a chosen file would be.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { FIXTURES, startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { sleep, uuid, nodeRecord, edgeRecord } = kit;

describe('JSON Canvas', () => {
  let app;
  let root;
  let out;

  const toasts = () => kit.toasts(app);
  const waitToast = (text) =>
    waitUntil(async () => (await toasts()).find((t) => t.text.startsWith(text)), { message: `the toast "${text}"` });
  const boardMenu = async (label) =>
    kit.menuEntry(app, await kit.boardSpot(app, 0.85, 0.85), label, "contains(@class,'menu')");

  const boardRecords = () =>
    app.run(async () => ({
      nodes: (await window.__mod('canvas/node.js')).allRecords(),
      edges: (await window.__mod('canvas/edge.js')).allRecords(),
      groups: (await window.__mod('main/state.js')).state.projectGroups,
      projectId: (await window.__mod('main/state.js')).state.current?.id ?? null,
    }));

  /** Hands a file to the home screen's import field, as the file chooser would. */
  const importFile = async (name, content) => {
    await app.run(async () => (await window.__mod('main/screens.js')).goHome());
    await kit.clearToasts(app);
    await app.exec(
      (name, content) => {
        const input = document.getElementById('import-input');
        const data = new DataTransfer();
        data.items.add(new File([content], name, { type: 'application/json' }));
        input.files = data.files;
        input.dispatchEvent(new Event('change'));
      },
      name,
      content,
    );
  };
  const projectCount = () => app.run(async () => (await (await window.__mod('store.js')).projects.list()).length);

  before(async () => {
    root = tempDir('tramelot-e2e-canvas-');
    out = tempDir('tramelot-e2e-canvas-out-');
    app = await startApp();
    await kit.prepare(app, root);
  });

  after(async () => {
    await app?.close();
    for (const d of [root, out]) if (d) fs.rmSync(d, { recursive: true, force: true });
  });

  test('a board with a group and a node from a PDF goes out as a .canvas file and comes back with the same texts, boxes, edges and group', async () => {
    const doc = uuid(500);
    const [a, b, c, d] = [1, 2, 3, 4].map(uuid);
    const source = { docId: doc, page: 2, rects: [{ x: 0.1, y: 0.2, w: 0.5, h: 0.05 }], text: 'Il passo' };
    const nodes = [
      nodeRecord(a, 40, 60, { w: 220, h: 90, text: 'Il passo <b>&amp;</b>', source }),
      nodeRecord(b, 420, 60, { w: 240, h: 120, text: 'Due' }),
      nodeRecord(c, 420, 260, { w: 200, h: 80, text: 'Tre', style: { borderColor: '#e06c75' } }),
      nodeRecord(d, 40, 400, { w: 200, h: 80, text: 'Fuori' }),
    ];
    const edges = [
      // Placed in the middle of the bottom side, the only places a canvas side can bring back.
      edgeRecord(uuid(10), a, b, { anchorFrom: { t: 420 / 620 } }),
      edgeRecord(uuid(11), b, c, { style: { capEnd: 'none' } }),
      edgeRecord(uuid(12), c, d, { style: { capStart: 'arrow' } }),
    ];
    const groups = [{ id: uuid(20), name: 'Coppia', nodeIds: [b, c], color: '91,141,217', createdAt: 5 }];
    const { id } = await kit.openBoard(app, root, { name: 'Tela', nodes, edges, groups });
    await app.run(
      async (projectId, doc, bytes) => {
        const store = await window.__mod('store.js');
        const { newDocument } = await window.__mod('model.js');
        const file = new File([Uint8Array.from(bytes)], 'Dispensa.pdf', { type: 'application/pdf' });
        await store.documents.put(newDocument(projectId, file, 3, doc));
      },
      id,
      doc,
      [...fs.readFileSync(path.join(FIXTURES, 'three-pages.pdf'))],
    );
    const before = await boardRecords();

    // A cancelled dialog writes nothing and says nothing.
    app.setDialogAnswer(null);
    await kit.clearToasts(app);
    await boardMenu('Esporta JSON Canvas…');
    await sleep(1000);
    assert.deepEqual(await kit.toastTexts(app), []);
    assert.deepEqual(fs.readdirSync(out), []);

    const file = path.join(out, 'tela.canvas');
    app.setDialogAnswer(file);
    await boardMenu('Esporta JSON Canvas…');
    await waitToast('JSON Canvas esportato');
    const canvas = JSON.parse(fs.readFileSync(file, 'utf8'));
    const group = canvas.nodes.find((n) => n.type === 'group');
    assert.equal(group.label, 'Coppia');
    const texts = canvas.nodes.filter((n) => n.type === 'text');
    assert.equal(texts.length, 4);
    assert.equal(
      texts[0].text,
      'Il passo <b>&amp;</b>\n\nFonte: Dispensa, p. 2',
      'the PDF node names its document and page',
    );
    for (const n of texts) {
      const inside =
        n.x >= group.x &&
        n.y >= group.y &&
        n.x + n.width <= group.x + group.width &&
        n.y + n.height <= group.y + group.height;
      assert.equal(inside, n.text === 'Due' || n.text === 'Tre', `${n.text}: inside the group's box only if a member`);
    }
    const ab = canvas.edges.find((e) => e.fromNode === a);
    assert.deepEqual([ab.fromSide, ab.toSide, ab.fromEnd, ab.toEnd], ['bottom', 'left', 'none', 'arrow']);
    const bc = canvas.edges.find((e) => e.fromNode === b);
    assert.deepEqual([bc.fromSide, bc.toSide, bc.toEnd], ['bottom', 'top', 'none']);
    const cd = canvas.edges.find((e) => e.fromNode === c);
    assert.deepEqual([cd.fromEnd, cd.toEnd], ['arrow', 'arrow']);

    // Back in as a new project.
    const count = await projectCount();
    await importFile('tela.canvas', fs.readFileSync(file, 'utf8'));
    await waitUntil(async () => (await boardRecords()).projectId !== id && (await boardRecords()).nodes.length === 4, {
      message: 'the imported project open',
    });
    assert.equal(await projectCount(), count + 1);
    const back = await boardRecords();
    const geometry = ({ text, x, y, w, h, source }) => ({ text, x, y, w, h, source });
    assert.deepEqual(back.nodes.map(geometry), before.nodes.map(geometry));
    const textOf = (list) => new Map(list.nodes.map((n) => [n.id, n.text]));
    const edgeShape = (list) =>
      list.edges.map((e) => [
        textOf(list).get(e.from),
        textOf(list).get(e.to),
        e.anchorFrom,
        e.anchorTo,
        e.style.capStart,
        e.style.capEnd,
      ]);
    assert.deepEqual(edgeShape(back), edgeShape(before));
    assert.equal(back.groups.length, 1);
    assert.equal(back.groups[0].name, 'Coppia');
    assert.deepEqual(
      back.groups[0].nodeIds.map((n) => textOf(back).get(n)),
      ['Due', 'Tre'],
    );
    assert.equal(back.nodes[2].style.borderColor, '#E06C75');
    assert.deepEqual(await kit.toastTexts(app), [
      'Progetto importato — manca 1 PDF: riaggiungilo per riattivare le fonti',
    ]);
  });

  test('another tool’s canvas: files and links become text and the toast counts them; bad files are refused with an Italian toast and make nothing', async () => {
    const canvas = {
      nodes: [
        { id: 'g', type: 'group', x: -10, y: -10, width: 600, height: 200, label: 'Fonti', color: '4' },
        { id: 't', type: 'text', x: 0, y: 0, width: 250, height: 60, text: '<img src=x onerror=alert(1)>', color: '1' },
        { id: 'f', type: 'file', x: 300, y: 0, width: 250, height: 60, file: 'Appunti/lezione.md', subpath: '#Intro' },
        { id: 'l', type: 'link', x: 0, y: 300, width: 250, height: 60, url: 'https://example.org/' },
        { id: 'x', type: 'text', x: 'a', y: 0, width: 10, height: 10, text: 'senza posto' },
      ],
      edges: [
        { id: 'e1', fromNode: 't', toNode: 'f', fromSide: 'right', toSide: 'left' },
        { id: 'e2', fromNode: 't', toNode: 'assente' },
      ],
    };
    const count = await projectCount();
    await importFile('Altro strumento.canvas', JSON.stringify(canvas));
    await waitToast('Progetto importato');
    assert.deepEqual(await kit.toastTexts(app), [
      'Progetto importato (2 elementi trasformati in testo, 1 nodo saltato, 1 freccia scartata)',
    ]);
    await waitUntil(async () => (await boardRecords()).nodes.length === 3, { message: 'the imported board' });
    const back = await boardRecords();
    assert.deepEqual(
      back.nodes.map((n) => n.text),
      ['<img src=x onerror=alert(1)>', 'File: Appunti/lezione.md#Intro', 'Link: https://example.org/'],
    );
    assert.equal(await app.exec(() => document.querySelector('#board-nodes img') === null), true, 'text stays text');
    assert.equal(back.edges.length, 1);
    assert.equal(back.groups.length, 1);
    assert.equal(back.groups[0].name, 'Fonti');
    assert.equal(await projectCount(), count + 1);
    const name = await app.run(async () => (await window.__mod('main/state.js')).state.current.name);
    assert.equal(name, 'Altro strumento (importato)');

    for (const [file, content, message] of [
      ['rotto.canvas', '{"nodes": [', /^"rotto\.canvas" non è un file JSON leggibile$/],
      ['oggetto.canvas', '{"tipo": 1}', /^"oggetto\.canvas" non è un file JSON Canvas$/],
      ['lista.canvas', '{"nodes": {}, "edges": []}', /^"lista\.canvas" non è un file JSON Canvas$/],
    ]) {
      await importFile(file, content);
      const shown = await waitUntil(async () => (await toasts())[0], { message: `the toast for ${file}` });
      assert.match(shown.text, message);
      assert.equal(shown.error, true);
      assert.equal(await projectCount(), count + 1, `${file} made nothing`);
    }
  });
});

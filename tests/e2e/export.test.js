// Exporting a project in the real application: Ctrl+E and the board menu's entries, the host's
// save dialog answered by the test's dialog file (a native dialog cannot be driven), the file on
// disk, and the same file imported back on the home screen. The import's file chooser is native
// too: the file is handed to the home screen's file field as a chosen file would be.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { Key } = webdriver;
const { sleep, uuid, nodeRecord, edgeRecord } = kit;

describe('export', () => {
  let app;
  let root;
  let out;

  const press = async (mod, key) => {
    await app.driver.actions().keyDown(mod).sendKeys(key).keyUp(mod).perform();
  };
  const toasts = () => kit.toasts(app);
  const clearToasts = () => kit.clearToasts(app);

  /** Writes a project folder with the records and opens it. */
  const openBoard = (name, records) =>
    kit.openBoard(app, root, { name, viewport: { panX: 12, panY: -30, zoom: 1.25 }, ...records });

  /** The open project's records as the board and the controller hold them. */
  const boardRecords = () =>
    app.run(async () => ({
      nodes: (await window.__mod('canvas/node.js')).allRecords(),
      edges: (await window.__mod('canvas/edge.js')).allRecords(),
      groups: (await window.__mod('main/state.js')).state.projectGroups,
    }));

  /** Runs an entry of the board menu, opened with a real secondary click on the empty board. */
  const boardMenu = async (label) =>
    kit.menuEntry(app, await kit.boardSpot(app, 0.8, 0.8), label, "contains(@class,'menu')");

  const waitToast = (text) =>
    waitUntil(async () => (await toasts()).find((t) => t.text.startsWith(text)), { message: `the toast "${text}"` });

  before(async () => {
    root = tempDir('tramelot-e2e-export-');
    out = tempDir('tramelot-e2e-export-out-');
    app = await startApp();
    await kit.prepare(app, root);
  });

  after(async () => {
    await app?.close();
    for (const d of [root, out]) if (d) fs.rmSync(d, { recursive: true, force: true });
  });

  test('Ctrl+E saves through the dialog, then into the same file without asking; "Esporta con nome…" asks again; the file imports back into an equal project', async () => {
    const [a, b, c] = [1, 2, 3].map(uuid);
    const nodes = [
      nodeRecord(a, 40.5, 60, { text: 'Però è così' }),
      nodeRecord(b, 320, 60, { w: 240, h: 120, text: 'Due', style: { bold: true } }),
      nodeRecord(c, 320, 260, { style: { fg: '#e06c75' } }),
    ];
    const edges = [edgeRecord(uuid(10), a, b, { anchorFrom: { t: 0.25 } })];
    const groups = [{ id: uuid(20), name: 'Coppia', nodeIds: [b, c], color: '91,141,217', createdAt: 5 }];
    const { id } = await openBoard('Però è', { nodes, edges, groups });

    const first = path.join(out, 'primo.json');
    const second = path.join(out, 'secondo.json');
    app.setDialogAnswer(first);
    await press(Key.CONTROL, 'e');
    await waitToast('Progetto esportato');
    const text = fs.readFileSync(first, 'utf8');
    const file = JSON.parse(text);
    assert.equal(text, JSON.stringify(file, null, 2), 'pretty-printed with two spaces, no final line feed');
    assert.deepEqual(Object.keys(file), [
      'format',
      'version',
      'exportedAt',
      'note',
      'project',
      'documents',
      'nodes',
      'edges',
      'groups',
    ]);
    assert.deepEqual(Object.keys(file.project), ['id', 'name', 'createdAt', 'updatedAt', 'viewport', 'splitRatio']);
    assert.deepEqual([file.project.id, file.project.name, file.project.splitRatio], [id, 'Però è', 0.3]);
    assert.deepEqual(file.documents, []);
    const board = await boardRecords();
    assert.deepEqual({ nodes: file.nodes, edges: file.edges, groups: file.groups }, board);

    // The same project again: the first file, not the dialog's new answer.
    await clearToasts();
    app.setDialogAnswer(second);
    fs.writeFileSync(first, 'stale');
    await press(Key.CONTROL, 'e');
    await waitToast('Progetto esportato');
    assert.equal(JSON.parse(fs.readFileSync(first, 'utf8')).project.id, id);
    assert.equal(fs.existsSync(second), false, 'no dialog was asked');

    // "Esporta con nome…" asks where, and the next Ctrl+E follows the new choice.
    await clearToasts();
    await boardMenu('Esporta con nome…');
    await waitToast('Progetto esportato');
    assert.equal(JSON.parse(fs.readFileSync(second, 'utf8')).project.id, id);
    fs.rmSync(second);
    app.setDialogAnswer(path.join(out, 'terzo.json'));
    await clearToasts();
    await press(Key.CONTROL, 'e');
    await waitToast('Progetto esportato');
    assert.ok(fs.existsSync(second));
    assert.deepEqual(fs.readdirSync(out).sort(), ['primo.json', 'secondo.json'], 'no temporary file left');

    // Imported back on the home screen: the same records under new ids.
    await app.run(async () => (await window.__mod('main/screens.js')).goHome());
    await clearToasts();
    await app.exec((content) => {
      const input = document.getElementById('import-input');
      const data = new DataTransfer();
      data.items.add(new File([content], 'primo.json', { type: 'application/json' }));
      input.files = data.files;
      input.dispatchEvent(new Event('change'));
    }, text);
    await waitUntil(
      () =>
        app.run(async (oldId) => {
          const { state } = await window.__mod('main/state.js');
          return state.current !== null && state.current.id !== oldId;
        }, id),
      { message: 'the imported project open' },
    );
    await waitUntil(() => app.exec(() => document.querySelectorAll('#board-nodes .node').length === 3), {
      message: 'its board',
    });
    const back = await boardRecords();
    const newId = new Map(back.nodes.map((n, i) => [file.nodes[i].id, n.id]));
    const projectId = back.nodes[0].projectId;
    assert.notEqual(projectId, id);
    const strip = ({ id: _i, projectId: _p, ...rest }) => rest;
    assert.deepEqual(back.nodes.map(strip), file.nodes.map(strip));
    assert.deepEqual(
      back.edges.map(strip),
      file.edges.map((e) => ({ ...strip(e), from: newId.get(e.from), to: newId.get(e.to) })),
    );
    assert.deepEqual(
      back.groups.map(strip),
      file.groups.map((g) => ({ ...strip(g), nodeIds: g.nodeIds.map((n) => newId.get(n)) })),
    );
    assert.ok([...back.nodes, ...back.edges, ...back.groups].every((r) => r.projectId === projectId));
  });

  test('a cancelled dialog writes nothing and says nothing; a file that cannot be written is an Italian error, never "Progetto esportato"', async () => {
    await openBoard('Annullato', {
      nodes: [nodeRecord(uuid(1), 0, 0, { text: 'x' })],
    });
    await clearToasts();
    app.setDialogAnswer(null);
    await press(Key.CONTROL, 'e');
    await sleep(1500);
    assert.deepEqual(await toasts(), []);

    const nowhere = path.join(out, 'cartella-assente', 'progetto.json');
    app.setDialogAnswer(nowhere);
    await press(Key.CONTROL, 'e');
    const failure = await waitToast('Esportazione non riuscita');
    assert.equal(failure.error, true);
    assert.match(failure.text, /^Esportazione non riuscita: impossibile scrivere il file "progetto\.json": /);
    await sleep(500);
    assert.equal((await toasts()).filter((t) => t.text.startsWith('Progetto esportato')).length, 0);
    assert.equal(fs.existsSync(path.dirname(nowhere)), false);

    // The failed file is forgotten: the next export asks again.
    const good = path.join(out, 'dopo.json');
    app.setDialogAnswer(good);
    await clearToasts();
    await press(Key.CONTROL, 'e');
    await waitToast('Progetto esportato');
    assert.equal(JSON.parse(fs.readFileSync(good, 'utf8')).project.name, 'Annullato');
  });
  test("the download the export falls back to goes through the host's dialog and says how it ended", async () => {
    const download = (name) =>
      app.run(async (name) => {
        const { downloadExport } = await window.__mod('main/exportfile.js');
        try {
          return await downloadExport({ format: 'tramelot', nodes: [] }, name);
        } catch (err) {
          return `error: ${err.message}`;
        }
      }, name);
    const target = path.join(out, 'scaricato.json');
    app.setDialogAnswer(target);
    assert.equal(await download('suggerito.json'), 'finished');
    assert.deepEqual(JSON.parse(fs.readFileSync(target, 'utf8')), { format: 'tramelot', nodes: [] });

    // Another download's report, coming first, is not taken for this one's.
    app.setDialogAnswer(null);
    assert.equal(
      await app.run(async () => {
        const { downloadExport } = await window.__mod('main/exportfile.js');
        const waiting = downloadExport({ format: 'tramelot' }, 'suggerito.json');
        const detail = { uri: 'blob:tramelot://app/altro', outcome: 'finished' };
        window.dispatchEvent(new CustomEvent('tramelot:download', { detail }));
        return waiting;
      }),
      'cancelled',
    );

    app.setDialogAnswer(path.join(out, 'manca', 'scaricato.json'));
    assert.match(await download('suggerito.json'), /^error: Esportazione non riuscita: ./);
    assert.equal(fs.existsSync(path.join(out, 'manca')), false);
  });
});

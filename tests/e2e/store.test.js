// The project store in the real page over the real host: write-behind to project.json on a
// temporary projects folder, and a put that the window's closing must not lose.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const readProject = (root, slug) => kit.readProject(path.join(root, slug));

describe('store', () => {
  let app;
  let root;

  before(async () => {
    root = tempDir('tramelot-e2e-store-');
    app = await startApp();
    // Notices raised under the splash wait for it to leave: start once it has.
    await kit.prepare(app);
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  // Adds a project through the page's own store module and puts `count` nodes into it.
  const addWithNodes = (name, count) =>
    app.run(
      async (dir, projectName, n) => {
        localStorage.setItem('tramelot.projectsDir', dir);
        const store = await import('/app/store.js');
        const { newProject, newNode } = await import('/app/model.js');
        const project = newProject(projectName);
        await store.projects.add(project);
        for (let i = 0; i < n; i++) await store.nodes.put(newNode(project.id, { x: i * 240, y: 0, text: `nota ${i}` }));
        return project.id;
      },
      root,
      name,
      count,
    );

  test('puts reach project.json after the quiet period, in one write', async () => {
    const id = await addWithNodes('Storia e2e', 3);
    // Written at once by add, without the nodes: those wait for the quiet period.
    assert.equal(readProject(root, 'Storia e2e').project.id, id);
    const data = await waitUntil(
      () => {
        const d = readProject(root, 'Storia e2e');
        return d.nodes.length === 3 && d;
      },
      { timeout: 5000, message: 'the three nodes on disk' },
    );
    assert.deepEqual(
      data.nodes.map((n) => n.text),
      ['nota 0', 'nota 1', 'nota 2'],
    );
    assert.equal(data.format, 'tramelot');
  });

  test('a board change reaches project.json in the text form, made off the page', async () => {
    const id = await addWithNodes('Testo e2e', 0);
    const worker = await app.run(async (projectId) => {
      const store = await import('/app/store.js');
      const { newNode } = await import('/app/model.js');
      const node = newNode(projectId, { x: -0, y: 10.5, text: 'Però — “virgolette” 🧬 \u2028 fine' });
      await store.nodes.put(node);
      await store.flushAndWait();
      return (await import('/app/store/textform.js')).workerReady();
    }, id);
    assert.equal(worker, true, 'the text was made in the worker');
    const file = fs.readFileSync(path.join(root, 'Testo e2e', 'project.json'), 'utf8');
    const data = JSON.parse(file);
    assert.equal(file, JSON.stringify(data, null, 2), 'two-space text, no line feed at the end');
    assert.deepEqual(
      data.nodes.map((n) => [n.text, n.x, n.y]),
      [['Però — “virgolette” 🧬 \u2028 fine', 0, 10.5]],
    );
    assert.ok(file.includes('Però — “virgolette” 🧬'), 'non-ASCII written as it is');
  });

  test('a save that failed in the background is told once and made again when the window closes', async () => {
    const id = await addWithNodes('Ritenta e2e', 0);
    // A folder in the way of the temporary file makes every write of this project fail.
    const blocker = path.join(root, 'Ritenta e2e', 'project.json.tmp');
    fs.mkdirSync(path.join(blocker, 'dentro'), { recursive: true });
    await app.run(async (projectId) => {
      const store = await import('/app/store.js');
      const { newNode } = await import('/app/model.js');
      await store.nodes.put(newNode(projectId, { x: 0, y: 0, text: 'da salvare' }));
    }, id);
    const failures = () =>
      app.exec(() =>
        [...document.querySelectorAll('.toast.error')].map((t) => t.textContent).filter((t) => /riuscit/.test(t)),
      );
    const shown = await waitUntil(
      async () => {
        const t = await failures();
        return t.length > 0 && t;
      },
      { timeout: 5000, message: 'the failure toast' },
    );
    assert.equal(shown.length, 1);
    assert.match(shown[0], /^(Scrittura|Salvataggio) non riuscit[ao]: /);
    assert.equal(shown[0].match(/non riuscit/g).length, 1, `the host's message once: ${shown[0]}`);
    assert.deepEqual(readProject(root, 'Ritenta e2e').nodes, []);

    // No further change: only the closing can save it now.
    fs.rmSync(blocker, { recursive: true });
    await app.quit();
    assert.deepEqual(
      readProject(root, 'Ritenta e2e').nodes.map((n) => n.text),
      ['da salvare'],
    );
    await app.launch();
  });

  test('closing the window right after a put still leaves the put on disk', async () => {
    const id = await addWithNodes('Chiusura e2e', 0);
    await app.run(async (projectId) => {
      const store = await import('/app/store.js');
      const { newNode } = await import('/app/model.js');
      await store.nodes.put(newNode(projectId, { x: 0, y: 0, text: 'ultima nota' }));
    }, id);
    await app.quit();
    const data = readProject(root, 'Chiusura e2e');
    assert.deepEqual(
      data.nodes.map((n) => n.text),
      ['ultima nota'],
    );
  });
});

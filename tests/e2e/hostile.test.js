// Project folders and files from elsewhere (a classmate's file, a folder copied by hand as a
// backup), met the way a student meets them: cards clicked, files chosen in the import chooser.
// Each once froze the window, hid a project or acted on the wrong folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { By } = webdriver;
const { uuid, nodeRecord } = kit;

const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEklEQVR4nGP4z8CAFWEXJUsCAFpeH+EeQoQoAAAAAElFTkSuQmCC';
const SVG = `data:image/svg+xml;base64,${Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40"><rect width="80" height="40"/></svg>',
).toString('base64')}`;

/** A black PNG of width × height; with `headerOnly`, its pixels are left out (never decoded). */
function png(width, height, headerOnly = false) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    let c = 0xffffffff;
    for (const b of body) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE((c ^ 0xffffffff) >>> 0, 8 + data.length);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const pixels = headerOnly ? Buffer.alloc(0) : zlib.deflateSync(Buffer.alloc((width * 3 + 1) * height));
  const file = Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', pixels),
    chunk('IEND', Buffer.alloc(0)),
  ]);
  return `data:image/png;base64,${file.toString('base64')}`;
}

describe('files and folders from elsewhere', () => {
  let app;
  let root;

  const cards = () =>
    app.exec(() =>
      [...document.querySelectorAll('.project-card')].map((c) => ({
        name: c.querySelector('.card-name').textContent,
        details: c.querySelector('.card-details').textContent,
      })),
    );
  const screen = () => app.exec(() => (document.getElementById('work').hidden ? 'home' : 'work'));
  const nodeTexts = () =>
    app.exec(() => [...document.querySelectorAll('#board-nodes .node')].map((n) => n.textContent.trim()));

  /** Draws the library again, as coming back home does, and waits for `count` cards. */
  async function home(count) {
    if ((await screen()) === 'work') await app.driver.findElement(By.id('logo-home')).click();
    await app.run(async () => (await window.__mod('home.js')).renderHome());
    await waitUntil(async () => (await cards()).length === count, { message: `${count} cards` });
  }

  /** Removes project folders once the app is home and has written what it had pending. */
  async function removeProjects(...dirs) {
    if ((await screen()) === 'work') await app.driver.findElement(By.id('logo-home')).click();
    await app.run(async () => (await window.__mod('store.js')).flushAndWait());
    for (const dir of dirs) fs.rmSync(dir, { recursive: true });
  }

  /** A real click on the card whose details read `details`. */
  async function clickCard(details) {
    const at = (await cards()).findIndex((c) => c.details === details);
    assert.ok(at >= 0, `a card with ${details}`);
    await (await app.driver.findElements(By.css('.project-card')))[at].click();
  }

  before(async () => {
    root = tempDir('tramelot-e2e-hostile-');
    app = await startApp();
    await kit.prepare(app, root);
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('a folder copied by hand opens, saves and is deleted as itself, not as the original', async () => {
    const id = uuid(19);
    const original = kit.writeProject(root, {
      id,
      name: 'Storia',
      nodes: [nodeRecord(uuid(1), 0, 0, { text: 'originale' })],
    });
    const copy = path.join(root, 'Storia backup');
    fs.cpSync(original, copy, { recursive: true });
    const data = kit.readProject(copy);
    data.nodes.push(nodeRecord(uuid(2), 300, 0, { text: 'solo nella copia', projectId: id }));
    fs.writeFileSync(path.join(copy, 'project.json'), JSON.stringify(data));

    await home(2);
    await clickCard('0 PDF · 2 note');
    await waitUntil(async () => (await nodeTexts()).length === 2, { message: "the copy's board" });
    assert.deepEqual((await nodeTexts()).sort(), ['originale', 'solo nella copia']);
    const copyId = kit.readProject(copy).project.id;
    assert.notEqual(copyId, id, 'the copy has an id of its own');
    assert.equal(kit.readProject(original).project.id, id);

    // A secondary click on the copy's card (real X input), "Elimina…", confirmed.
    await home(2);
    const at = (await cards()).findIndex((c) => c.details === '0 PDF · 2 note');
    const box = await app.exec(
      (i) => document.querySelectorAll('.project-card')[i].getBoundingClientRect().toJSON(),
      at,
    );
    await kit.menuEntry(app, { x: box.x + 30, y: box.y + 30 }, 'Elimina…', "contains(@class,'menu')");
    await app.driver.findElement(By.css('dialog.prompt[open] button[type=submit]')).click();
    await waitUntil(() => !fs.existsSync(copy), { message: 'the copy deleted' });
    assert.ok(fs.existsSync(path.join(original, 'project.json')), 'the original stays');
    await home(1);
    await clickCard('0 PDF · 1 nota');
    await waitUntil(async () => (await nodeTexts()).join() === 'originale', { message: "the original's board" });
    await removeProjects(original);
  });

  test('a project with what JSON.parse reads and simdjson does not is listed and opens; one nested too deep is refused with a message', async () => {
    const dir = kit.writeProject(root, { id: uuid(18), name: 'Nota copiata', nodes: [] });
    const text = fs
      .readFileSync(path.join(dir, 'project.json'), 'utf8')
      .replace(
        '"nodes": []',
        `"nodes": [{"id": "n", "x": 0, "y": 0, "w": 220, "h": 80, "text": "a\\ud83db", "z": 1e400}]`,
      );
    fs.writeFileSync(path.join(dir, 'project.json'), text);
    const deep = kit.writeProject(root, { id: uuid(180), name: 'Profondo', nodes: [] });
    const nested = '['.repeat(200000) + ']'.repeat(200000);
    fs.writeFileSync(
      path.join(deep, 'project.json'),
      fs.readFileSync(path.join(deep, 'project.json'), 'utf8').replace('"nodes": []', `"nodes": [], "x": ${nested}`),
    );

    await home(2);
    assert.deepEqual((await cards()).map((c) => c.name).sort(), ['Nota copiata', 'Profondo']);
    await kit.clearToasts(app);
    await clickCard('0 PDF · 0 note');
    await waitUntil(async () => (await kit.toastTexts(app)).some((t) => t.includes('annidati oltre 100 livelli')), {
      message: 'the refusal of the deep project',
    });
    assert.equal(await screen(), 'home');

    await clickCard('0 PDF · 1 nota');
    await waitUntil(async () => (await nodeTexts()).join() === 'a\ufffdb', { message: 'the copied note' });
    // Its next save is a file the host lists again, under the same id.
    await app.run(async () => (await window.__mod('store.js')).flushAll());
    await app.run(async () => {
      const store = await window.__mod('store.js');
      const [node] = await store.nodes.listByProject(store.lastProjectId.get());
      node.text = 'a\ufffdb!';
      await store.nodes.put(node);
      await store.flushAll();
    });
    await kit.onDisk(dir, (d) => d.nodes[0].text === 'a\ufffdb!', 'the save');
    assert.doesNotMatch(fs.readFileSync(path.join(dir, 'project.json'), 'utf8'), /\\ud83d/);
    const listed = await app.invoke('list_projects', { root });
    assert.ok(listed.some((s) => s.id === uuid(18)));
    await removeProjects(dir, deep);
  });

  test('a stored picture of 20,000 × 20,000 is not drawn; one of 3,000 × 2,000 is drawn from a copy of 1,600 px', async () => {
    const picture = (n, dataUrl) => ({
      ...nodeRecord(uuid(n), n * 300, 0, { text: `immagine ${n}` }),
      image: { dataUrl, w: 300, h: 200 },
    });
    kit.writeProject(root, {
      id: uuid(22),
      name: 'Immagini',
      nodes: [picture(5, png(20000, 20000, true)), picture(6, png(3000, 2000))],
    });
    const drawn = () =>
      app.exec(() =>
        [...document.querySelectorAll('#board-nodes .node-pic')].map((img) => [
          img.closest('.node').textContent.trim(),
          img.getAttribute('src')?.slice(0, 5) ?? null,
          img.complete ? img.naturalWidth : 0,
        ]),
      );
    await home(1);
    await clickCard('0 PDF · 2 note');
    await waitUntil(async () => (await drawn()).some(([, , w]) => w > 0), { message: 'the scaled copy drawn' });
    assert.deepEqual((await drawn()).sort(), [
      ['immagine 5', null, 0],
      ['immagine 6', 'blob:', 1600],
    ]);
    await removeProjects(path.join(root, 'Immagini'));
  });

  test('an SVG picture is never drawn, from a project or an imported file; PNG pictures are', async () => {
    const picture = (n, dataUrl) => ({
      ...nodeRecord(uuid(n), n * 300, 0, { text: `figura ${n}` }),
      image: { dataUrl, w: 80, h: 40 },
    });
    kit.writeProject(root, { id: uuid(17), name: 'Figure', nodes: [picture(1, SVG), picture(2, PNG)] });
    const pictures = () =>
      app.exec(() =>
        [...document.querySelectorAll('#board-nodes .node-pic')].map((img) => [
          img.closest('.node').textContent.trim(),
          img.getAttribute('src')?.slice(0, 15) ?? null,
        ]),
      );

    await home(1);
    await clickCard('0 PDF · 2 note');
    await waitUntil(async () => (await pictures()).length === 2, { message: 'the pictures' });
    assert.deepEqual((await pictures()).sort(), [
      ['figura 1', null],
      ['figura 2', 'data:image/png;'],
    ]);

    // The same nodes in an export file, chosen in the import chooser.
    const file = path.join(root, 'figure.json');
    fs.writeFileSync(
      file,
      JSON.stringify({
        format: 'tramelot',
        version: 1,
        project: { id: 'x', name: 'Da un compagno' },
        nodes: [picture(3, SVG), picture(4, PNG)],
        edges: [],
        groups: [],
      }),
    );
    await home(1);
    await app.driver.findElement(By.id('import-input')).sendKeys(file);
    await waitUntil(async () => (await app.driver.getTitle()).startsWith('Da un compagno (importato)'), {
      message: 'the imported project open',
    });
    await waitUntil(async () => (await pictures()).length === 2, { message: 'the imported pictures' });
    assert.deepEqual((await pictures()).sort(), [
      ['figura 3', null],
      ['figura 4', 'data:image/png;'],
    ]);
  });
});

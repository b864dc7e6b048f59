// Copy and paste in the real application, with real keys: xdotool types Ctrl+C and Ctrl+V on the
// test's own Xvfb display, and xclip owns that display's system clipboard (an image or a text).
// Secondary clicks for the node menu go through xdotool too: WebKitWebDriver's right click
// lands as a primary one. The node clipboard lives as long as the application, so the image
// tests, which need it empty, come first.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, afterEach, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { BINARY, startApp, tempDir, waitUntil, xClick, xdotool } from './harness.js';
import * as kit from './boardkit.js';
import { FROM_PDF_BORDER, NODE_STYLE } from '../../src/app/model.js';

const { By } = webdriver;
const { sleep, uuid, onDisk, nodeRecord: node, edgeRecord: edge } = kit;
// Screenshots of the pasted image go beside the binary under test, or where TRAMELOT_SHOTS says.
const SHOTS = process.env.TRAMELOT_SHOTS ?? path.join(path.dirname(BINARY), 'e2e-screens');

let seq = 0;
/** Longer than the display's double-click time (GTK's default is 400 ms). */
const DOUBLE_CLICK_MS = 600;
let lastFocusClick = 0;

// --- A PNG of any size, for the system clipboard --------------------------------------------------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

/** An RGB PNG of width × height: bands of colour, so that a scaled copy still shows something. */
function png(width, height) {
  const row = width * 3 + 1;
  const raw = Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = y * row + 1 + x * 3;
      raw[i] = (x * 255) / width;
      raw[i + 1] = (y * 255) / height;
      raw[i + 2] = (Math.floor(x / 64) + Math.floor(y / 64)) % 2 ? 200 : 60;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // RGB
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([
    signature,
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

describe('clipboard', () => {
  let app;
  let root;
  /** The xclip owning the system clipboard now, if any. */
  let owner = null;

  /** Makes xclip the owner of the clipboard with `bytes` as `type`; it serves until stopped. */
  async function systemClipboard(bytes, type) {
    stopOwner();
    const file = path.join(root, `clip-${++seq}`);
    fs.writeFileSync(file, bytes);
    const args = ['-quiet', '-selection', 'clipboard', ...(type ? ['-t', type] : []), '-i', file];
    owner = spawn('xclip', args, { env: { ...process.env, DISPLAY: app.env.DISPLAY }, stdio: 'ignore' });
    // Owned once xclip answers for its target.
    const target = type ?? 'UTF8_STRING';
    await waitUntil(
      () => {
        try {
          const out = execFileSync('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o'], {
            env: { ...process.env, DISPLAY: app.env.DISPLAY },
            encoding: 'utf8',
            timeout: 2000,
          });
          return out.includes(target);
        } catch {
          return false;
        }
      },
      { message: 'xclip to own the clipboard' },
    );
  }

  function stopOwner() {
    if (owner && owner.exitCode === null) owner.kill();
    owner = null;
  }

  /** Writes a project with the given records, opens it and gives the board the keyboard. */
  async function openBoard(project) {
    const opened = await kit.openBoard(app, root, project);
    // The keyboard on the board: a click on an empty spot of it. Two boards opened in a row are
    // clicked at the same spot: the second click waits out the double-click time, or the pair
    // would be a double click on the empty board, which makes a note and opens its editor.
    const spot = await kit.boardSpot(app, 0.85, 0.85);
    await sleep(lastFocusClick + DOUBLE_CLICK_MS - Date.now());
    await xClick(app, spot.x, spot.y);
    lastFocusClick = Date.now();
    return opened;
  }

  const records = () =>
    app.run(async () => JSON.parse(JSON.stringify((await window.__mod('canvas/node.js')).allRecords())));
  const edgeRecords = () =>
    app.run(async () =>
      (await window.__mod('canvas/edge.js')).allRecords().map((e) => ({ id: e.id, from: e.from, to: e.to })),
    );
  const selected = () => app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds());
  const toasts = () => kit.toastTexts(app);
  const centre = (id) => kit.centre(app, id);
  const key = (combo) => xdotool(app, 'key', '--clearmodifiers', combo);

  /** Selects one node by a click in selection mode (V), which opens no editor. */
  async function selectOnly(id) {
    key('v');
    const c = await centre(id);
    await xClick(app, c.x, c.y);
    await waitUntil(async () => JSON.stringify(await selected()) === JSON.stringify([id]), {
      message: 'the selection',
    });
    key('e');
  }

  const nodeMenu = (id, label) => kit.nodeMenu(app, id, label);

  /** Size in pixels of the picture an image record keeps. */
  const storedPixels = (dataUrl) =>
    app.run(async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, dataUrl);

  before(async () => {
    root = tempDir('tramelot-e2e-clipboard-');
    app = await startApp();
    await kit.prepare(app, root);
  });

  afterEach(stopOwner);

  after(async () => {
    stopOwner();
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('a screenshot on the system clipboard and Ctrl+V make an image node at most 400 × 300, centred on the visible board', async () => {
    const { dir } = await openBoard({
      nodes: [node(uuid(1), 60, 60, { text: 'Fotosintesi' }), node(uuid(2), 360, 160, { text: 'Clorofilla' })],
      viewport: { panX: 30, panY: -20, zoom: 1.25 },
    });
    // A screenshot of the application itself: 1280 × 800, shown at 400 × 250.
    const shot = fs.readFileSync(await app.screenshot(path.join(root, 'screen.png')));
    const [sw, sh] = [shot.readUInt32BE(16), shot.readUInt32BE(20)];
    const want = { w: 400, h: Math.round((sh * 400) / sw) };
    assert.ok(sw > 400 && sw <= 1600, `a screenshot of ${sw} × ${sh}`);
    await systemClipboard(shot, 'image/png');
    key('ctrl+v');
    const made = await waitUntil(async () => (await records()).find((r) => r.image), { message: 'the image node' });
    assert.deepEqual([made.w, made.h], [want.w, want.h]);
    const mid = await app.run(async () => (await window.__mod('canvas/board.js')).centerWorld());
    assert.ok(Math.abs(made.x + made.w / 2 - mid.x) < 1 && Math.abs(made.y + made.h / 2 - mid.y) < 1);
    assert.match(made.image.dataUrl, /^data:image\/png;base64,/);
    assert.deepEqual(await storedPixels(made.image.dataUrl), [sw, sh], 'kept as pasted');
    assert.deepEqual(await toasts(), ['Immagine incollata']);
    const data = await onDisk(dir, (d) => d.nodes.some((n) => n.image), 'the image in project.json');
    assert.deepEqual(data.nodes.find((n) => n.image).image, made.image);
    const box = await app.exec((id) => {
      const view = document.querySelector(`.node[data-id="${id}"]`);
      return view.querySelector('img.node-pic') ? view.getBoundingClientRect().width : null;
    }, made.id);
    assert.ok(Math.abs(box - 400 * 1.25) < 4, `drawn ${box} px wide at zoom 1.25`);

    fs.mkdirSync(SHOTS, { recursive: true });
    for (const theme of ['dark', 'light']) {
      await app.run(async (t) => (await window.__mod('main/theme.js')).applyTheme(t), theme);
      await app.screenshot(path.join(SHOTS, `pasted-screenshot-${theme}.png`));
    }
    await app.run(async () => (await window.__mod('main/theme.js')).applyTheme('dark'));
  });

  test('an image larger than 1600 px is kept at 1600 on its longer side; the node is 400 × 225', async () => {
    const { dir } = await openBoard();
    await systemClipboard(png(3200, 1800), 'image/png');
    key('ctrl+v');
    const made = await waitUntil(async () => (await records()).find((r) => r.image), { message: 'the image node' });
    assert.deepEqual([made.w, made.h], [400, 225]);
    assert.deepEqual(await storedPixels(made.image.dataUrl), [1600, 900]);
    await onDisk(dir, (d) => d.nodes.length === 1 && d.nodes[0].image?.w === 400, 'the image in project.json');
  });

  // Only the header is real: the check reads it before anything decodes the picture, which
  // took the window 10 s and 2.2 GB for a 48 KB file of 20,000 × 20,000.
  test('a picture of more than 50 megapixels is refused with a toast and creates nothing', async () => {
    const { dir } = await openBoard();
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(20000, 0);
    ihdr.writeUInt32BE(20000, 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    const huge = Buffer.concat([
      Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
      chunk('IHDR', ihdr),
      chunk('IDAT', zlib.deflateSync(Buffer.alloc(20000 * 3 + 1))),
      chunk('IEND', Buffer.alloc(0)),
    ]);
    await systemClipboard(huge, 'image/png');
    key('ctrl+v');
    await waitUntil(async () => (await toasts()).includes('Immagine troppo grande: oltre 50 megapixel'), {
      message: 'the refusal',
    });
    assert.deepEqual(await records(), []);
    assert.equal(JSON.parse(fs.readFileSync(path.join(dir, 'project.json'), 'utf8')).nodes.length, 0);
  });

  test('bytes that do not decode, and a text outside a field, create nothing and show nothing', async () => {
    const { dir } = await openBoard();
    await systemClipboard(Buffer.from('questo non è un PNG'), 'image/png');
    key('ctrl+v');
    await systemClipboard(Buffer.from('solo testo'));
    key('ctrl+v');
    await sleep(1500);
    assert.deepEqual(await records(), []);
    assert.deepEqual(await toasts(), []);
    assert.equal(JSON.parse(fs.readFileSync(path.join(dir, 'project.json'), 'utf8')).nodes.length, 0);
  });

  test('Ctrl+C / Ctrl+V of a node with edges: an unconnected copy 20 down and right, selected, saved', async () => {
    const [a, b, c] = [uuid(1), uuid(2), uuid(3)];
    const { dir } = await openBoard({
      nodes: [
        node(a, 100, 100, { text: 'Mitosi', style: { fg: '#e05555' } }),
        node(b, 500, 100, { text: 'Profase' }),
        node(c, 100, 400, { text: 'Anafase' }),
      ],
      edges: [edge(uuid(4), a, b), edge(uuid(5), c, a)],
    });
    await selectOnly(a);
    key('ctrl+c');
    await waitUntil(async () => (await toasts()).includes('Casella copiata'), { message: 'the copy toast' });
    key('ctrl+v');
    const copy = await waitUntil(async () => (await records()).find((r) => ![a, b, c].includes(r.id)), {
      message: 'the pasted node',
    });
    assert.deepEqual([copy.x, copy.y, copy.w, copy.h, copy.text], [120, 120, 220, 90, 'Mitosi']);
    assert.equal(copy.style.fg, '#e05555');
    assert.deepEqual(await selected(), [copy.id]);
    const edges = await edgeRecords();
    assert.equal(edges.length, 2);
    assert.ok(
      edges.every((e) => e.from !== copy.id && e.to !== copy.id),
      'the copy has no edges',
    );
    await waitUntil(async () => (await toasts()).includes('Casella incollata'), { message: 'the paste toast' });

    // A second paste cascades from the first copy, wherever it is now.
    key('ctrl+v');
    const second = await waitUntil(async () => (await records()).find((r) => ![a, b, c, copy.id].includes(r.id)), {
      message: 'the second paste',
    });
    assert.deepEqual([second.x, second.y], [140, 140]);
    const data = await onDisk(dir, (d) => d.nodes.length === 5, 'both copies in project.json');
    assert.equal(data.edges.length, 2);
  });

  test('nodes copied in one project and pasted in another are written into the second project.json', async () => {
    const [a, b] = [uuid(1), uuid(2)];
    const first = await openBoard({
      nodes: [node(a, 40, 40, { text: 'Dal primo' }), node(b, 400, 40, { text: 'Anche questo' })],
    });
    key('ctrl+a');
    await waitUntil(async () => (await selected()).length === 2, { message: 'both selected' });
    key('ctrl+c');
    await waitUntil(async () => (await toasts()).includes('2 caselle copiate'), { message: 'the copy toast' });

    const second = await openBoard({ nodes: [node(uuid(9), 600, 300, { text: 'Già qui' })] });
    key('ctrl+v');
    await waitUntil(() => app.exec(() => document.querySelectorAll('#board-nodes .node').length === 3), {
      message: 'the paste on the board',
    });
    const data = await onDisk(second.dir, (d) => d.nodes.length === 3, 'the pasted nodes in project.json');
    const pasted = data.nodes.filter((n) => n.text !== 'Già qui');
    assert.deepEqual(
      pasted.map((n) => [n.text, n.x, n.y, n.projectId]),
      [
        ['Dal primo', 60, 60, second.id],
        ['Anche questo', 420, 60, second.id],
      ],
    );
    assert.ok(pasted.every((n) => n.id !== a && n.id !== b));
    assert.deepEqual((await selected()).sort(), pasted.map((n) => n.id).sort());
    assert.ok((await toasts()).includes('2 caselle incollate'));
    await sleep(600);
    assert.equal(JSON.parse(fs.readFileSync(path.join(first.dir, 'project.json'), 'utf8')).nodes.length, 2);

    // The whole paste is one undo point.
    key('ctrl+z');
    await waitUntil(async () => (await records()).length === 1, { message: 'the paste undone' });
    await onDisk(second.dir, (d) => d.nodes.length === 1, 'the undone paste in project.json');
  });

  test('copied nodes take priority over an image on the system clipboard', async () => {
    const a = uuid(1);
    await openBoard({ nodes: [node(a, 100, 100, { text: 'Caselle prima' })] });
    await selectOnly(a);
    key('ctrl+c');
    await systemClipboard(png(200, 100), 'image/png');
    key('ctrl+v');
    const list = await waitUntil(async () => ((await records()).length === 2 ? records() : null), {
      message: 'the pasted node',
    });
    await sleep(800);
    assert.equal((await records()).length, 2);
    assert.deepEqual(
      list.map((r) => [r.text, r.image]),
      [
        ['Caselle prima', null],
        ['Caselle prima', null],
      ],
    );
  });

  test('Ctrl+V in the search field or in a node being edited pastes the text there and creates no node', async () => {
    const a = uuid(1);
    await openBoard({ nodes: [node(a, 100, 100, { text: 'Meiosi' })] });
    await selectOnly(a);
    key('ctrl+c'); // nodes in the node clipboard too: the field still gets the text
    await systemClipboard(Buffer.from('meio'));
    await app.driver.findElement(By.id('search-field')).click();
    key('ctrl+v');
    await waitUntil(() => app.exec(() => document.getElementById('search-field').value === 'meio'), {
      message: 'the text in the field',
    });

    // A click in edit mode opens the node's editor, caret at the end of its text.
    const c = await centre(a);
    await xClick(app, c.x, c.y);
    await waitUntil(() => app.run(async () => (await window.__mod('canvas/node.js')).editingId()), {
      message: 'the editor',
    });
    key('End');
    key('ctrl+v');
    key('Escape');
    await waitUntil(async () => (await records())[0].text === 'Meiosimeio', { message: 'the text in the node' });
    await sleep(800);
    assert.equal((await records()).length, 1);
    assert.ok(!(await toasts()).some((t) => /incollat/.test(t)));
  });

  test('the style of a red note pasted onto a node from the PDF keeps its gold border', async () => {
    const [red, pdf] = [uuid(1), uuid(2)];
    const source = { docId: uuid(3), page: 1, rects: [{ x: 10, y: 10, w: 100, h: 12 }], text: 'Dal PDF' };
    const { dir } = await openBoard({
      nodes: [
        node(red, 80, 80, { text: 'Rossa', style: { fg: '#e05555', bg: '#3a2020', bold: true, radius: 2 } }),
        node(pdf, 420, 80, { text: 'Dal PDF', source, style: { borderColor: FROM_PDF_BORDER } }),
      ],
    });
    await nodeMenu(red, 'Copia stile');
    await waitUntil(async () => (await toasts()).includes('Stile copiato'), { message: 'the copy toast' });
    await nodeMenu(pdf, 'Incolla stile');
    const data = await onDisk(dir, (d) => d.nodes.find((n) => n.id === pdf).style.fg === '#e05555', 'the style saved');
    const style = data.nodes.find((n) => n.id === pdf).style;
    assert.deepEqual(
      [style.fg, style.bg, style.bold, style.borderColor, style.radius],
      ['#e05555', '#3a2020', true, FROM_PDF_BORDER, NODE_STYLE.radius],
    );
    const border = await app.exec(
      (id) => getComputedStyle(document.querySelector(`.node[data-id="${id}"]`)).borderTopColor,
      pdf,
    );
    assert.match(border, /^rgba\(200, 169, 110, 0\.55\)$/);
  });
});

// "Esporta immagine…" in the real application: the board menu and the bulk menu opened with real
// secondary clicks, the host's save dialog answered by the test's dialog file, the files on disk.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BINARY, startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { sleep, uuid, nodeRecord, edgeRecord } = kit;
const SHOTS = path.join(path.dirname(BINARY), 'e2e-screens');

/** Width and height of a PNG file, from its header. */
const pngSize = (file) => {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
};

describe('board images', () => {
  let app;
  let root;
  let out;

  const toasts = () => kit.toasts(app);
  const waitToast = (text) =>
    waitUntil(async () => (await toasts()).find((t) => t.text.startsWith(text)), {
      timeout: 30000,
      message: `the toast "${text}"`,
    });
  const boardMenu = async (label) =>
    kit.menuEntry(app, await kit.boardSpot(app, 0.9, 0.9), label, "contains(@class,'menu')");
  const clickButton = async (label) => {
    await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt[open]') !== null), {
      message: 'the question',
    });
    await (await app.driver.findElement({ xpath: `//dialog[@open]//button[normalize-space()='${label}']` })).click();
  };

  // Texts that must stay text, in a file that must stay XML.
  const HOSTILE = 'A <script>alert(1)</script> & "B" \u0001 fine';
  const BOARD = {
    nodes: [
      nodeRecord(uuid(1), 0, 0, { w: 220, h: 90, text: HOSTILE }),
      nodeRecord(uuid(2), 400, 0, { w: 220, h: 90, text: 'Mitocondrio', style: { bg: 'rgba(91,141,217,.16)' } }),
      nodeRecord(uuid(3), 400, 200, { w: 220, h: 90, text: 'Ribosoma' }),
    ],
    edges: [edgeRecord(uuid(10), uuid(1), uuid(2))],
    groups: [{ id: uuid(20), name: 'Gruppo <i>', nodeIds: [uuid(2), uuid(3)], color: '91,141,217', createdAt: 1 }],
  };

  before(async () => {
    root = tempDir('tramelot-e2e-image-');
    out = tempDir('tramelot-e2e-image-out-');
    app = await startApp();
    await kit.prepare(app, root);
    fs.mkdirSync(SHOTS, { recursive: true });
  });

  after(async () => {
    await app?.close();
    for (const d of [root, out]) if (d) fs.rmSync(d, { recursive: true, force: true });
  });

  test('as SVG: an XML file with the fonts inside, the texts as SVG text, the screen’s colours', async () => {
    await kit.openBoard(app, root, { name: 'Cellula', ...BOARD, splitRatio: 0.2 });
    await app.exec(() => document.documentElement.setAttribute('data-theme', 'dark'));
    const file = path.join(out, 'cellula.svg');
    app.setDialogAnswer(file);
    await boardMenu('Esporta immagine…');
    await waitToast('Immagine esportata');
    const text = fs.readFileSync(file, 'utf8');
    // The page's own XML parser: any fault of escaping makes it report a parser error.
    const parsed = await app.exec((text) => {
      const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
      if (doc.querySelector('parsererror')) return { error: doc.querySelector('parsererror').textContent };
      return {
        root: doc.documentElement.localName,
        texts: [...doc.querySelectorAll('text')].map((e) => e.textContent),
        html: doc.getElementsByTagName('foreignObject').length,
        scripts: doc.getElementsByTagName('script').length,
        images: [...doc.querySelectorAll('img, image')].map((e) => e.getAttribute('src') ?? e.getAttribute('href')),
        background: doc.querySelector('rect').getAttribute('fill'),
      };
    }, text);
    assert.equal(parsed.error, undefined, parsed.error);
    assert.equal(parsed.root, 'svg');
    assert.equal(parsed.scripts, 0, 'no element made of a text');
    assert.equal(parsed.html, 0, 'nothing that only a web browser draws');
    for (const t of ['A <script>alert(1)</script> & "B"  fine', 'Mitocondrio', 'Ribosoma', 'Gruppo <i>'])
      assert.ok(parsed.texts.includes(t), `"${t}" in ${JSON.stringify(parsed.texts)}`);
    // The faces drawn with and no other: the notes' regular one, the group name's semibold one.
    assert.deepEqual(
      [...text.matchAll(/@font-face\{[^}]*font-weight:(\d+)/g)].map((m) => Number(m[1])),
      [400, 600],
    );
    assert.match(text, /src:url\(data:font\/woff2;base64,d09GMg/, 'the faces as data');
    assert.ok(!/url\((?!data:)/.test(text), 'nothing fetched from elsewhere');
    const dark = await app.exec(() => getComputedStyle(document.documentElement).getPropertyValue('--bg').trim());
    assert.equal(parsed.background, dark, 'the dark theme’s board colour');

    // Drawn by a program that is not a web browser: the notes are there, boxes and words.
    const drawn = path.join(SHOTS, 'image-svg-rsvg.png');
    execFileSync('rsvg-convert', [file, '-o', drawn]);
    const [left, top] = text
      .match(/viewBox="([-\d.]+) ([-\d.]+)/)
      .slice(1)
      .map(Number);
    const note = { x: 400 - left, y: 0 - top, w: 220, h: 90 };
    const inks = await app.run(
      async (b64, note) => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.fromBase64(b64)], { type: 'image/png' }));
        const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
        ctx.drawImage(bitmap, 0, 0);
        const pixels = ctx.getImageData(note.x + 4, note.y + 4, note.w - 8, note.h - 8).data;
        const colours = new Set();
        for (let i = 0; i < pixels.length; i += 4)
          colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
        return colours.size;
      },
      fs.readFileSync(drawn).toString('base64'),
      note,
    );
    assert.ok(inks > 10, `${inks} colours inside "Mitocondrio": its box and its word are drawn`);
  });

  test('as PNG at the scale chosen, the selection from the bulk menu: a PNG that many times the image’s size; a cancelled dialog writes nothing', async () => {
    await kit.openBoard(app, root, { name: 'Selezione', ...BOARD, splitRatio: 0.2 });
    for (const [theme, scale] of [
      ['light', 2],
      ['dark', 4],
    ]) {
      await app.exec((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await kit.clearToasts(app);
      const file = path.join(out, `selezione-${theme}.png`);
      app.setDialogAnswer(file);
      await app.run(async () => (await window.__mod('canvas/node.js')).selectAll());
      await kit.nodeMenu(app, uuid(2), 'Esporta immagine…');
      await clickButton(`${scale}×`);
      await waitToast('Immagine esportata');
      // The progress notice came first, and leaves once the file is written.
      const texts = await kit.toastTexts(app);
      const progress = texts.indexOf('Esportazione immagine… 0 %');
      assert.ok(progress >= 0 && progress < texts.indexOf('Immagine esportata'), texts.join(' | '));
      await waitUntil(
        () =>
          app.exec(
            () => ![...document.querySelectorAll('.toast')].some((t) => t.textContent.startsWith('Esportazione')),
          ),
        { message: 'the progress notice gone' },
      );
      // Two nodes and their group: the group's frame grown by the margin on each side.
      const expected = await app.run(async (scale) => {
        const { boardForPrint } = await window.__mod('main/print.js');
        const { buildPrintSvg } = await window.__mod('printsvg.js');
        const board = boardForPrint();
        const image = buildPrintSvg(board);
        return { width: Math.round(image.width * scale), height: Math.round(image.height * scale) };
      }, scale);
      assert.deepEqual(pngSize(file), expected);
      // Decoded by the page: the theme's board colour around the drawing, and a drawing on it.
      const look = await app.run(async (b64) => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.fromBase64(b64)], { type: 'image/png' }));
        const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
        ctx.drawImage(bitmap, 0, 0);
        const pixels = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
        const colours = new Set();
        for (let i = 0; i < pixels.length; i += 4)
          colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
        const probe = document.createElement('div');
        probe.style.color = 'var(--bg)';
        document.body.append(probe);
        const bg = getComputedStyle(probe).color;
        probe.remove();
        return { corner: `rgb(${pixels[0]}, ${pixels[1]}, ${pixels[2]})`, bg, colours: colours.size };
      }, fs.readFileSync(file).toString('base64'));
      assert.equal(look.corner, look.bg, `the ${theme} theme's board colour`);
      assert.ok(look.colours > 50, `${look.colours} colours: the notes and their texts are drawn`);
      execFileSync('cp', [file, path.join(SHOTS, `image-${theme}.png`)]);
    }

    await kit.clearToasts(app);
    app.setDialogAnswer(null);
    await boardMenu('Esporta immagine…');
    await sleep(1500);
    assert.deepEqual(await kit.toastTexts(app), []);
    assert.deepEqual(fs.readdirSync(out).sort(), ['cellula.svg', 'selezione-dark.png', 'selezione-light.png']);
  });
});

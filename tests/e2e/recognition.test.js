// Text recognition through the real bridge: a page image drawn in the page goes to the host as
// the pixels of a canvas, and its words come back; a recognition is cancelled by its id; project
// commands are not held up by pages being recognised; the recognised text kept beside a PDF
// travels as it is.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp, tempDir } from './harness.js';

const LINES = ['L’università è un luogo d’incontro: perché', 'studiare così tanto? Già nell’Ottocento'];

/**
 * In the page: draws `lines` black on white on a canvas of `width` × `height` and recognises it.
 * Resolves with the host's answer, or rejects with its message.
 */
function recognise(lines, width, height, id, extra = {}) {
  const canvas = new OffscreenCanvas(width, height);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, width, height);
  ctx.fillStyle = '#000';
  ctx.font = '40px serif';
  lines.forEach((line, i) => ctx.fillText(line, 40, 70 + i * 56));
  const image = ctx.getImageData(0, 0, width, height);
  return window.tramelotHost.core.invoke('recognize_page', {
    id,
    width,
    height,
    stride: width * 4,
    format: 'rgba',
    pixels: image.data,
    ...extra,
  });
}

describe('text recognition through the bridge', () => {
  let app;
  let root;

  before(async () => {
    app = await startApp();
    root = tempDir('tramelot-e2e-ocr-');
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('the status says recognition is there, in Italian and English', async () => {
    assert.deepEqual(await app.invoke('recognition_status', {}), {
      available: true,
      langs: 'ita+eng',
      message: null,
    });
  });

  test('the pixels of a canvas come back as words with boxes, lines and blocks', async () => {
    const answer = await app.run(
      recognise.toString().replace(/^function recognise/, 'function'),
      LINES,
      1000,
      160,
      'a',
    );
    assert.equal(answer.width, 1000);
    assert.equal(answer.height, 160);
    const text = LINES.map((_, line) =>
      answer.words
        .filter((w) => w[6] === line)
        .map((w) => w[0])
        .join(' '),
    );
    // Apostrophes may come back straight; every other character as drawn.
    assert.deepEqual(
      text.map((t) => t.replaceAll("'", '’')),
      LINES,
    );
    assert.equal(answer.lines.length, 2);
    for (const [, x, y, w, h, confidence, line, block] of answer.words) {
      assert.ok(x >= 0 && y >= 0 && x + w <= 1000 && y + h <= 160, 'inside the image');
      assert.ok(confidence >= 0 && confidence <= 100);
      assert.equal(block, answer.lines[line][4]);
    }
  });

  test('a page cancelled by its id stops, and a project command meanwhile is not held up', async () => {
    const outcome = await app.run(
      `async (lines, root) => {
        const recognise = ${recognise};
        const many = Array.from({ length: 40 }, (_, i) => lines[i % 2]);
        const order = [];
        const settle = (id) =>
          recognise(many, 2400, 2400, id).then(
            () => order.push(id + ' finished'),
            (e) => order.push(id + ': ' + e.message),
          );
        // On this two-core machine two pages keep every recognition worker busy and the third
        // waits (the web view does not tell the true number of cores).
        const busy = [settle('busy0'), settle('busy1')];
        const waiting = settle('waiting');
        await new Promise((r) => setTimeout(r, 200));
        await window.tramelotHost.core.invoke('list_projects', { root });
        order.push('listed');
        // Whether the cancel finds the page waiting or comes before it, the page is not
        // recognised.
        const cancelled = await window.tramelotHost.core.invoke('cancel_recognition', { id: 'waiting' });
        await waiting;
        for (const id of ['busy0', 'busy1']) await window.tramelotHost.core.invoke('cancel_recognition', { id });
        await Promise.all(busy);
        return { cancelled: typeof cancelled, first: order[0], waiting: order.find((o) => o.startsWith('waiting')) };
      }`,
      LINES,
      root,
    );
    assert.deepEqual(outcome, { cancelled: 'boolean', first: 'listed', waiting: 'waiting: Riconoscimento annullato' });
  });

  test('pixels that do not match their description are refused with a message', async () => {
    const message = await app
      .run(() =>
        window.tramelotHost.core.invoke('recognize_page', {
          id: 'short',
          width: 100,
          height: 100,
          stride: 400,
          format: 'rgba',
          pixels: new Uint8Array(399 * 100),
        }),
      )
      .then(
        () => 'accepted',
        (e) => e.message,
      );
    assert.equal(message, "recognize_page: i pixel sono 39900 byte, l'immagine ne richiede 40000");
  });

  test('the recognised text kept beside a PDF is written, read, copied and removed as it is', async () => {
    for (const slug of ['A', 'B']) {
      fs.mkdirSync(path.join(root, slug, 'pdf'), { recursive: true });
      fs.writeFileSync(path.join(root, slug, 'pdf', 'x.pdf'), '%PDF-1.4');
    }
    const text = JSON.stringify({ version: 1, words: ['perché', 'l’ateneo', '"virgolette"'] });
    const steps = await app.run(
      async (r, t) => {
        const invoke = window.tramelotHost.core.invoke;
        const at = { root: r, slug: 'A', file: 'x.pdf' };
        const before = await invoke('read_ocr', at);
        await invoke('write_ocr', { ...at, json: t });
        const read = await invoke('read_ocr', at);
        const copied = await invoke('copy_ocr', { ...at, toSlug: 'B', toFile: 'x.pdf' });
        await invoke('delete_ocr', at);
        return [before, read, copied, await invoke('read_ocr', at), await invoke('read_ocr', { ...at, slug: 'B' })];
      },
      root,
      text,
    );
    assert.deepEqual(steps, [null, text, true, null, text]);
  });
});

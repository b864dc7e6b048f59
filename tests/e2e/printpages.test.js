// Printing a large board on several sheets in the real application: the "Stampa" button, the
// legibility question answered with a real click, and the automation print to a PDF file
// (TRAMELOT_TEST_PRINT), whose pages and words are read with poppler's tools.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BINARY, startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { sleep, uuid, nodeRecord, edgeRecord } = kit;
const SHOTS = path.join(path.dirname(BINARY), 'e2e-screens');

/** A board of `cols` × `rows` notes, each joined to its right neighbour, two of them grouped. */
function grid(cols, rows) {
  const nodes = [];
  const edges = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const i = r * cols + c + 1;
      nodes.push(nodeRecord(uuid(i), c * 260, r * 140, { w: 200, h: 80, text: `Nodo ${i} <&>` }));
      if (c > 0) edges.push(edgeRecord(uuid(10000 + i), uuid(i - 1), uuid(i)));
    }
  }
  const groups = [
    { id: uuid(90000), name: 'Primo gruppo', nodeIds: [uuid(1), uuid(2)], color: '91,141,217', createdAt: 1 },
  ];
  return { nodes, edges, groups };
}

describe('printing on several sheets', () => {
  let app;
  let root;
  let pdf;

  const pageCount = () =>
    waitUntil(
      () => {
        try {
          if (!fs.existsSync(pdf)) return null;
          const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
          return Number(info.match(/^Pages:\s+(\d+)$/m)[1]);
        } catch {
          return null;
        }
      },
      { timeout: 60000, message: 'the printed PDF' },
    );
  /** The open question's buttons, once it shows. */
  const question = () =>
    waitUntil(
      () =>
        app.exec(() => {
          const d = document.querySelector('dialog.prompt[open]');
          return d
            ? { text: d.querySelector('.prompt-message').textContent, focused: document.activeElement.textContent }
            : null;
        }),
      { message: 'the legibility question' },
    );
  const clickButton = async (label) =>
    (await app.driver.findElement({ xpath: `//dialog[@open]//button[normalize-space()='${label}']` })).click();

  before(async () => {
    root = tempDir('tramelot-e2e-pages-');
    pdf = path.join(root, 'printed.pdf');
    app = await startApp({ env: { TRAMELOT_TEST_PRINT: pdf } });
    await kit.prepare(app, root);
    fs.mkdirSync(SHOTS, { recursive: true });
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('a 300-note board asks; "Più pagine" prints the overview and every tile, and every note’s text is on paper', async () => {
    const board = grid(20, 15);
    await kit.openBoard(app, root, { name: 'Semestre', ...board, splitRatio: 0.2 });
    await app.exec(() => localStorage.removeItem('tramelot.printPages'));
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    const asked = await question();
    assert.match(
      asked.text,
      /^Su una pagina il testo più piccolo sarà stampato a \d+(,\d)? pt\. Stampare su più pagine\?$/,
    );
    assert.equal(asked.focused, 'Più pagine', 'the default answer has the focus');
    const plan = await app.run(async () => {
      const { boardForPrint } = await window.__mod('main/print.js');
      const { buildPrintSvg, withDrawnHeights, imageBox } = await window.__mod('print.js');
      const { tilePlan } = await window.__mod('printtiles.js');
      const image = buildPrintSvg(await withDrawnHeights(boardForPrint()));
      const p = tilePlan(imageBox(image), image.smallest);
      return { tiles: p.tiles.length, labels: p.tiles.map((t) => t.label) };
    });
    assert.ok(plan.tiles > 4, `several tiles (${plan.tiles})`);
    await clickButton('Più pagine');
    assert.equal(await pageCount(), plan.tiles + 1, 'the overview and one page per tile');
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.printPages')), 'many');

    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
    for (let i = 1; i <= 300; i++) assert.ok(text.includes(`Nodo ${i} <&>`), `"Nodo ${i}" printed`);
    // Each tile carries its label and the board's name; the overview names every tile.
    const pages = text.split('\f');
    assert.ok(pages[0].includes('Semestre'));
    for (const label of plan.labels) assert.match(pages[0], new RegExp(`\\b${label}\\b`), `${label} on the overview`);
    plan.labels.forEach((label, i) =>
      assert.ok(pages[i + 1].includes(`${label} · Semestre`), `page ${i + 2} is ${label}`),
    );
    execFileSync('pdftoppm', ['-r', '40', '-png', '-f', '1', '-l', '2', pdf, path.join(SHOTS, 'pages')]);

    // "Una pagina" prints one sheet, and is remembered.
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    await question();
    await clickButton('Una pagina');
    assert.equal(await pageCount(), 1);
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.printPages')), 'one');

    // Escape prints nothing.
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    await question();
    await app.driver.actions().sendKeys('\uE00C').perform();
    await sleep(1500);
    assert.equal(fs.existsSync(pdf), false);
    assert.equal(await app.exec(() => document.getElementById('print-root')), null);
  });

  test('a board that reads well on one sheet prints on one sheet without a question', async () => {
    const board = grid(3, 2);
    await kit.openBoard(app, root, { name: 'Piccola', ...board, splitRatio: 0.2 });
    await app.exec(() => localStorage.setItem('tramelot.printPages', 'many'));
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    assert.equal(await pageCount(), 1);
    assert.equal(await app.exec(() => document.querySelector('dialog.prompt')), null);
  });

  test('the menu beside "Stampa" chooses several pages, or one, for a board that reads well on one', async () => {
    // Its text prints at about 6 pt on one sheet: no question, and two tiles at 9 pt.
    await kit.openBoard(app, root, { name: 'Media', ...grid(6, 4), splitRatio: 0.2 });
    const choose = async (label) => {
      await app.driver.findElement({ id: 'btn-print-pages' }).click();
      await (
        await app.driver.findElement({ xpath: `//div[@role='menu']//button[normalize-space()='${label}']` })
      ).click();
    };
    await choose('Più pagine');
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.printPages')), 'many');
    const tiles = await app.run(async () => {
      const { boardForPrint } = await window.__mod('main/print.js');
      const { buildPrintSvg, withDrawnHeights, imageBox } = await window.__mod('print.js');
      const { tilePlan } = await window.__mod('printtiles.js');
      const image = buildPrintSvg(await withDrawnHeights(boardForPrint()));
      return tilePlan(imageBox(image), image.smallest).tiles.length;
    });
    assert.ok(tiles > 1, `${tiles} tiles`);
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    assert.equal(await pageCount(), tiles + 1, 'the overview and one page per tile');
    assert.equal(await app.exec(() => document.querySelector('dialog.prompt')), null);

    await choose('Una pagina');
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.printPages')), 'one');
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    assert.equal(await pageCount(), 1);
  });
});

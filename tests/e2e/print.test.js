// Printing the flowchart in the real application, started by real input (the "Stampa" button,
// Ctrl+P). Under automation the host sends the printed page to the PDF file named by
// TRAMELOT_TEST_PRINT instead of opening the print dialog, so the sheet itself is checked with
// poppler's tools: one page, the node texts, dark ink on white paper whatever the theme.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { BINARY, startApp, tempDir, waitUntil, xdotool } from './harness.js';
import * as kit from './boardkit.js';

const { Key } = webdriver;
const { sleep, uuid, nodeRecord, edgeRecord: edge } = kit;
const SHOTS = path.join(path.dirname(BINARY), 'e2e-screens');

const node = (id, x, y, text, style = {}) => nodeRecord(id, x, y, { text, style });
// A picture whose pure red shows on the printed page (8 × 4 red pixels, drawn 80 × 40).
const RED =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEklEQVR4nGP4z8CAFWEXJUsCAFpeH+EeQoQoAAAAAElFTkSuQmCC';

// What exists while the page is being printed.
const PRINT_WATCH = `
  if (window.__prints) return;
  window.__prints = [];
  addEventListener('beforeprint', () => window.__prints.push({
    containers: document.querySelectorAll('#print-root').length,
    pageRules: document.adoptedStyleSheets.filter((s) => [...s.cssRules].some((r) => r.type === CSSRule.PAGE_RULE)).length,
  }));`;

/** The words of a PDF page, with their boxes (pdftotext -bbox). */
function words(file) {
  const html = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
  return [
    ...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g),
  ].map((m) => ({ text: m[5], w: m[3] - m[1], h: m[4] - m[2] }));
}

/** The page rendered as RGB pixels (pdftoppm's PPM output). */
function pixels(file, dpi = 40) {
  const ppm = execFileSync('pdftoppm', ['-r', String(dpi), '-singlefile', file], { maxBuffer: 1 << 26 });
  const header = ppm.toString('latin1', 0, 40).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  return { width, height, data: ppm.subarray(header[0].length) };
}

/** Share of pixels that are white paper, the darkest pixel's brightness, pure red pixels. */
function ink(file) {
  const { data } = pixels(file);
  let white = 0;
  let red = 0;
  let darkest = 255;
  const n = data.length / 3;
  for (let i = 0; i < data.length; i += 3) {
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if (r > 245 && g > 245 && b > 245) white++;
    if (r > 200 && g < 40 && b < 40) red++;
    darkest = Math.min(darkest, (r + g + b) / 3);
  }
  return { white: white / n, darkest, red };
}

describe('printing', () => {
  let app;
  let root;
  let pdf;

  async function openBoard(records) {
    await kit.openBoard(app, root, { ...records, splitRatio: 0.2 });
    await app.exec(() => (window.__prints = []));
  }

  /** The page helpers, the print watch and the projects folder, in a fresh app. */
  async function prepare() {
    await kit.prepare(app, root);
    await app.exec(PRINT_WATCH);
  }

  /** Waits for the printed file to be complete (pdfinfo reads it) and returns pdfinfo's report. */
  const printed = () =>
    waitUntil(
      () => {
        try {
          return fs.existsSync(pdf)
            ? execFileSync('pdfinfo', [pdf], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
            : null;
        } catch {
          return null;
        }
      },
      { timeout: 15000, message: 'the printed PDF' },
    );

  const setTheme = (theme) => app.exec((t) => document.documentElement.setAttribute('data-theme', t), theme);
  const ctrlP = () => app.driver.actions().keyDown(Key.CONTROL).sendKeys('p').keyUp(Key.CONTROL).perform();

  const BOARD = {
    nodes: [
      node(uuid(1), 60, 60, 'Cellula eucariote'),
      node(uuid(2), 360, 60, 'Membrana plasmatica', { fg: '#e05c6a', bg: 'rgba(91,141,217,.16)' }),
      node(
        uuid(3),
        60,
        260,
        '• Nucleo\n• Mitocondrio con una descrizione che va a capo\n• Ribosomi\n• Reticolo endoplasmatico',
      ),
      node(uuid(4), 660, 260, 'Fotosintesi', { bold: true }),
      { ...node(uuid(5), 360, 260, 'Figura 1'), image: { dataUrl: RED, w: 80, h: 40 } },
    ],
    edges: [edge(uuid(11), uuid(1), uuid(2)), edge(uuid(12), uuid(1), uuid(3))],
    groups: [{ id: uuid(21), name: 'Capitolo 1', nodeIds: [uuid(1), uuid(2)], color: '91,141,217', createdAt: 1 }],
  };

  before(async () => {
    root = tempDir('tramelot-e2e-print-');
    pdf = path.join(root, 'printed.pdf');
    app = await startApp({ env: { TRAMELOT_TEST_PRINT: pdf } });
    await prepare();
    fs.mkdirSync(SHOTS, { recursive: true });
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('"Stampa" prints the whole board on one portrait page, dark ink on white in the dark theme', async () => {
    await openBoard(BOARD);
    await setTheme('dark');
    fs.rmSync(pdf, { force: true });
    await app.driver.findElement({ id: 'btn-print' }).click();
    const info = await printed();
    assert.match(info, /^Pages:\s+1$/m);
    const [, w, h] = info.match(/^Page size:\s+([\d.]+) x ([\d.]+)/m).map(Number);
    assert.ok(h > w, `a portrait page (${w} × ${h})`);

    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const t of [
      'Cellula eucariote',
      'Membrana plasmatica',
      'Nucleo',
      'Mitocondrio',
      'Fotosintesi',
      'Figura 1',
      'Capitolo 1',
    ])
      assert.ok(text.includes(t), `"${t}" printed: ${text}`);
    // The board is wider than tall: the diagram is turned a quarter turn, so its words run down the page.
    const cellula = words(pdf).find((word) => word.text === 'Cellula');
    assert.ok(cellula && cellula.h > cellula.w, 'the words run down the page');

    const { white, darkest, red } = ink(pdf);
    assert.ok(red > 20, `the picture printed (${red} red pixels)`);
    assert.ok(white > 0.6, `mostly white paper (${white.toFixed(2)})`);
    assert.ok(darkest < 80, `dark ink (${darkest})`);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-singlefile', pdf, path.join(SHOTS, 'print-from-dark')]);

    // Each node laid out for paper is as tall as on the board: its text wraps at the same places.
    const heights = await app.run(async () => {
      const nodes = await window.__mod('canvas/node.js');
      const { boardForPrint } = await window.__mod('main/print.js');
      const { withDrawnHeights } = await window.__mod('print.js');
      const board = boardForPrint();
      const unmeasured = board.nodes.map(({ record, box }) => ({ record, box: { ...box, h: record.h } }));
      return (await withDrawnHeights({ ...board, nodes: unmeasured })).nodes.map((n) => [
        n.box.h,
        nodes.displayedBox(n.record.id).h,
      ]);
    });
    for (const [paper, board] of heights)
      assert.ok(Math.abs(paper - board) <= 1, `${paper} high on paper, ${board} on the board`);
    assert.ok(
      heights.some(([h]) => h > 90),
      'a node taller than its record',
    );

    // Afterwards nothing of the print is left in the page.
    await waitUntil(() => app.exec(() => !document.getElementById('print-root')), { message: 'the clean-up' });
    assert.deepEqual(await app.exec(() => window.__prints), [{ containers: 1, pageRules: 1 }]);
  });

  test('Ctrl+P prints only the selection, the same in the light theme', async () => {
    await openBoard(BOARD);
    await setTheme('light');
    await app.run(async (ids) => (await window.__mod('canvas/nodemarks.js')).setSelection(ids), [uuid(1), uuid(3)]);
    fs.rmSync(pdf, { force: true });
    await ctrlP();
    await printed();
    const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    assert.ok(text.includes('Cellula eucariote') && text.includes('Nucleo'), text);
    for (const t of ['Membrana', 'Fotosintesi', 'Capitolo 1']) assert.ok(!text.includes(t), `"${t}" left out: ${text}`);
    const { white, darkest } = ink(pdf);
    assert.ok(white > 0.6 && darkest < 80, `dark ink on white (${white.toFixed(2)}, ${darkest})`);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-singlefile', pdf, path.join(SHOTS, 'print-selection-light')]);
    await setTheme('dark');
  });

  test('printing twice in a row prints once, with one container and one page rule', async () => {
    await openBoard(BOARD);
    await setTheme('light');
    fs.rmSync(pdf, { force: true });
    // Two requests within one frame (typed keys cannot be made to arrive that close together).
    await app.run(async () => {
      const { printBoard } = await window.__mod('main/print.js');
      printBoard();
      printBoard();
    });
    await printed();
    await waitUntil(() => app.exec(() => !document.getElementById('print-root')), { message: 'the clean-up' });
    assert.deepEqual(await app.exec(() => window.__prints), [{ containers: 1, pageRules: 1 }]);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-singlefile', pdf, path.join(SHOTS, 'print-from-light')]);
    await setTheme('dark');
  });

  test('Ctrl+P on an empty board shows its toast and prints nothing', async () => {
    await openBoard({});
    fs.rmSync(pdf, { force: true });
    await ctrlP();
    await waitUntil(async () => (await kit.toastTexts(app)).includes('Niente da stampare: la lavagna è vuota'), {
      message: 'the toast',
    });
    await sleep(1000);
    assert.equal(fs.existsSync(pdf), false);
    assert.deepEqual(await app.exec(() => window.__prints), []);
  });

  test('a message without the run token is refused; a print that fails says so in a toast', async () => {
    const refused = await app.run(async () => {
      const handler = window.webkit.messageHandlers.tramelotPrint;
      const out = [];
      for (const message of ['setup', '{"step":"setup"}', '{"step":"setup","token":"0123456789abcdef"}']) {
        out.push(
          await handler.postMessage(message).then(
            () => 'answered',
            (e) => e.message,
          ),
        );
      }
      return out;
    });
    assert.deepEqual(refused, Array(3).fill('print: richiesta non valida'));

    // A folder where the printed file should go: the platform cannot write it.
    await openBoard(BOARD);
    fs.rmSync(pdf, { force: true });
    fs.mkdirSync(pdf);
    try {
      await kit.clearToasts(app);
      await app.driver.findElement({ id: 'btn-print' }).click();
      const shown = await waitUntil(
        async () => (await kit.toasts(app)).find((t) => t.text.startsWith('Stampa non riuscita')),
        { timeout: 20000, message: 'the failure toast' },
      );
      assert.equal(shown.error, true);
      await waitUntil(() => app.exec(() => !document.getElementById('print-root')), { message: 'the clean-up' });
    } finally {
      fs.rmSync(pdf, { recursive: true, force: true });
    }
  });

  test('without a test file the platform print dialog opens; cancelling it removes the print material', async () => {
    // A second application, started without TRAMELOT_TEST_PRINT: its prints go to the dialog.
    const own = app;
    app = await startApp();
    try {
      await prepare();
      await openBoard(BOARD);
      await app.driver.findElement({ id: 'btn-print' }).click();
      // The dialog is a window of its own, above the application's.
      const dialog = await waitUntil(
        () => {
          try {
            return xdotool(app, 'search', '--onlyvisible', '--name', '^Print$').trim().split('\n')[0] || null;
          } catch {
            return null;
          }
        },
        { timeout: 15000, message: 'the print dialog' },
      );
      assert.equal(await app.exec(() => document.querySelectorAll('#print-root').length), 1);
      xdotool(app, 'windowfocus', '--sync', dialog, 'key', 'Escape');
      await waitUntil(() => app.exec(() => !document.getElementById('print-root')), { message: 'the clean-up' });
      assert.equal(
        await app.exec(() =>
          document.adoptedStyleSheets.some((s) => [...s.cssRules].some((r) => r.type === CSSRule.PAGE_RULE)),
        ),
        false,
      );
    } finally {
      await app.close();
      app = own;
    }
  });
});

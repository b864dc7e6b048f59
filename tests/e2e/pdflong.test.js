// A PDF of 100,000 pages in the PDF pane, with real input: it opens and shows page 1 without
// laying out every page, keeps a handful of page elements whatever the document's length, scrolls
// to its end with the End key, shows a passage on page 60,000 from a node's double click, and
// still reads naturally there: a few wheel notches move the page by a few notches, although the
// column is taller than any scroll range and its scroll range is compressed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil, xWheel } from './harness.js';
import { manyPagesPdf } from './pdf.js';
import * as kit from './boardkit.js';

const { Key } = webdriver;
const { uuid } = kit;

const PAGES = 100_000;
const PROJECT = uuid(90);
const DOC = { id: uuid(91), name: 'Lungo', pageCount: PAGES, addedAt: 1700000000001 };
const NODE = uuid(92);
/** The first word of every page's line (300 × 400, the text 24 pt at 40, 340 from the bottom). */
const WORD = { x: 40, y: 38, w: 80, h: 24 };
/**
 * The open is timed against a bound that only the fault exceeds: with every page laid out, page 1
 * came after about three minutes. Now the engine's own reading of the document takes most of
 * the time (it walks the whole page list once): seconds, up to about 20 on a machine busy with
 * other tests; the bound leaves room for that.
 */
const OPEN_BOUND_MS = 60000;
/** Page elements the pane may hold: the pages in view, one each side and a margin to scroll in. */
const MAX_ELEMENTS = 40;

describe('a PDF of 100,000 pages', () => {
  let app;
  let root;

  const actions = () => app.driver.actions({ async: true });
  const viewer = (fn, ...args) => app.run(fn, ...args);
  /** The pane's box, and the page elements it holds with their drawn state and place. */
  const pane = () =>
    app.exec(() => {
      const scroll = document.getElementById('pdf-scroll');
      const r = scroll.getBoundingClientRect();
      const pages = [...scroll.querySelectorAll('.pdf-page')].map((p) => {
        const b = p.getBoundingClientRect();
        return { num: Number(p.dataset.page), drawn: p.classList.contains('drawn'), top: b.top, bottom: b.bottom };
      });
      return { top: r.top, bottom: r.bottom, x: r.left + r.width / 2, y: r.top + r.height / 2, pages };
    });
  const inView = (p, num) => p.pages.find((g) => g.num === num && g.bottom > p.top && g.top < p.bottom);

  before(async () => {
    root = tempDir('tramelot-e2e-pdflong-');
    app = await startApp();
    await kit.prepare(app, root);
    const dir = kit.writeProject(root, {
      id: PROJECT,
      name: 'Enciclopedia',
      splitRatio: 0.45,
      nodes: [
        kit.nodeRecord(NODE, 80, 80, {
          text: 'Pagina',
          source: { docId: DOC.id, page: 60000, rects: [WORD], text: 'Pagina' },
        }),
      ],
    });
    fs.writeFileSync(path.join(dir, 'pdf', 'lungo.pdf'), manyPagesPdf(PAGES));
    const file = path.join(dir, 'project.json');
    const data = JSON.parse(fs.readFileSync(file, 'utf8'));
    data.documents = [{ ...DOC, projectId: PROJECT, file: 'lungo.pdf' }];
    fs.writeFileSync(file, JSON.stringify(data, null, 2));
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('opens showing page 1 drawn, with a bounded number of page elements', async () => {
    const t0 = Date.now();
    // Opening the project opens its document.
    await kit.openProject(app, PROJECT, { nodes: 1 });
    await waitUntil(async () => inView(await pane(), 1)?.drawn, {
      timeout: OPEN_BOUND_MS,
      message: 'page 1 drawn',
    });
    const p = await pane();
    assert.ok(p.pages.length <= MAX_ELEMENTS, `${p.pages.length} page elements`);
    const counts = await viewer(async () => (await window.__mod('pdf/viewer.js')).liveCounts());
    assert.equal(counts.pages, PAGES);
    assert.ok(Date.now() - t0 < OPEN_BOUND_MS);
  });

  test('the End key scrolls to the last page, drawn', async () => {
    const start = await pane();
    // A click on page 1 gives the pane the keys, as a reader would before paging through it.
    await actions()
      .move({ x: Math.round(start.x), y: Math.round(start.y), origin: 'viewport' })
      .click()
      .perform();
    await actions().keyDown(Key.END).keyUp(Key.END).perform();
    const end = await waitUntil(
      async () => {
        const p = await pane();
        return inView(p, PAGES)?.drawn && p;
      },
      { timeout: 30000, message: 'the last page drawn' },
    );
    assert.ok(end.pages.length <= MAX_ELEMENTS, `${end.pages.length} page elements`);
    // The column ends below the last page, as it would in a short document.
    const last = end.pages.find((g) => g.num === PAGES);
    assert.ok(Math.abs(end.bottom - last.bottom - 16) <= 2, `last page ends ${end.bottom - last.bottom} px up`);
  });

  test('a node’s double click shows its passage on page 60,000, and the wheel reads on from there', async () => {
    const node = await kit.centre(app, NODE);
    await actions().move({ x: node.x, y: node.y, origin: 'viewport' }).doubleClick().perform();
    // The passage is lit for a moment only: where it is is read as soon as it shows.
    const lit = await waitUntil(
      () =>
        app.exec(() => {
          const box = document.querySelector('.pdf-page[data-page="60000"] .pdf-highlight-box');
          const pane = document.getElementById('pdf-scroll').getBoundingClientRect();
          return box && { box: box.getBoundingClientRect().toJSON(), top: pane.top, bottom: pane.bottom };
        }),
      { timeout: 30000, interval: 20, message: 'the passage lit on page 60,000' },
    );
    assert.ok(lit.box.top > lit.top && lit.box.bottom < lit.bottom, 'the passage is in the pane');
    const shown = await waitUntil(
      async () => {
        const p = await pane();
        return inView(p, 60000)?.drawn && p;
      },
      { timeout: 30000, message: 'page 60,000 drawn' },
    );
    assert.equal(await app.run(async () => (await window.__mod('pdf/viewer.js')).firstVisiblePage() >= 59999), true);

    // Three real wheel notches: the page moves by about three notches, not by the several screens
    // that the compressed scroll range would give them.
    // The jump to the passage may still be settling: measure once the page stands still.
    let last = null;
    const from = await waitUntil(
      async () => {
        const p = await pane();
        const top = inView(p, 60000)?.top - p.top;
        const still = last !== null && Math.abs(top - last) < 0.5;
        last = top;
        return still && p;
      },
      { timeout: 10000, interval: 250, message: 'page 60,000 standing still' },
    );
    // Measured from the pane's top, which a bar shown over the pane would move.
    const before = inView(from, 60000).top - from.top;
    await app.exec(() => {
      window.__wheel = 0;
      document.getElementById('pdf-scroll').addEventListener('wheel', (e) => (window.__wheel += e.deltaY));
    });
    await xWheel(app, shown.x, shown.y, 3);
    let seen = '';
    await waitUntil(
      async () => {
        const wheel = await app.exec(() => window.__wheel);
        const p = await pane();
        const page = inView(p, 60000);
        seen = `wheel ${wheel}, page moved ${page ? before - (page.top - p.top) : 'out of view'}`;
        // One to one: the scroll bar is put back on the map only after the wheel has stopped,
        // so no part of a notch is lost to it.
        const moved = page ? before - (page.top - p.top) : NaN;
        return wheel > 0 && Math.abs(moved - wheel) < 2;
      },
      { timeout: 10000, message: 'the page moved on by the wheel’s distance' },
    ).catch((err) => {
      throw new Error(`${err.message} (${seen})`);
    });
  });
});

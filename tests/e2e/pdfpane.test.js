// The PDF pane as a student meets it every day, with real input: a document opened while the PDF
// panel is collapsed, a document whose file went missing, a node's double click while its
// document is still opening; and PDFs made to exhaust the pane (pages that never finish drawing,
// pages of 200 inches a side), which must leave the rest of the document usable.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil, xWheel } from './harness.js';
import { hugePagesPdf, makePdf, nestedFormsPdf } from './pdf.js';
import * as kit from './boardkit.js';

const { By } = webdriver;
const { uuid } = kit;

const PROJECT = uuid(70);
const DOCS = {
  breve: { id: uuid(71), name: 'Breve', pageCount: 6, addedAt: 1700000000001 },
  mancante: { id: uuid(72), name: 'Mancante', pageCount: 3, addedAt: 1700000000002 },
  annidato: { id: uuid(73), name: 'Annidato', pageCount: 2, addedAt: 1700000000003 },
  enorme: { id: uuid(74), name: 'Enorme', pageCount: 3, addedAt: 1700000000004 },
};
const NODE = uuid(75);
/** The line "Pagina 2" of the nested-forms document, in PDF space. */
const PAGE2_LINE = { x: 40, y: 36, w: 110, h: 30 };

describe('PDF pane in daily use and against hostile PDFs', () => {
  let app;
  let root;
  let dir;

  const actions = () => app.driver.actions({ async: true });
  const railItem = (name) =>
    app.driver.findElement(By.xpath(`//li[contains(@class,"doc-item")][.//span[.="${name}"]]`));
  const viewerRun = (fn, ...args) => app.run(fn, ...args);
  const openDocId = () => viewerRun(async () => (await window.__mod('pdf/viewer.js')).currentDocId());

  before(async () => {
    root = tempDir('tramelot-e2e-pdfpane-');
    app = await startApp();
    await kit.prepare(app, root);
    dir = kit.writeProject(root, {
      id: PROJECT,
      name: 'Letture',
      splitRatio: 0.45,
      nodes: [
        kit.nodeRecord(NODE, 80, 80, {
          text: 'Pagina 2',
          source: { docId: DOCS.annidato.id, page: 2, rects: [PAGE2_LINE], text: 'Pagina 2' },
        }),
      ],
    });
    const pdfs = { breve: makePdf({ pages: 6 }), annidato: nestedFormsPdf(), enorme: hugePagesPdf() };
    for (const [key, bytes] of Object.entries(pdfs)) fs.writeFileSync(path.join(dir, 'pdf', `${key}.pdf`), bytes);
    const file = path.join(dir, 'project.json');
    const data = JSON.parse(fs.readFileSync(file, 'utf8'));
    // "Mancante" names a file that is not there: deleted, or a sync that has not finished.
    data.documents = Object.entries(DOCS).map(([key, d]) => ({ ...d, projectId: PROJECT, file: `${key}.pdf` }));
    fs.writeFileSync(file, JSON.stringify(data, null, 2));
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('a document opened while the PDF panel is collapsed is drawn, scrolled and selected once the panel opens', async () => {
    await kit.openProject(app, PROJECT, { nodes: 1 });
    await waitUntil(async () => (await openDocId()) === DOCS.breve.id, { message: 'the oldest document open' });
    await app.driver.findElement(By.id('pdf-toggle')).click();
    await waitUntil(() => app.exec(() => document.getElementById('pdf-pane').offsetWidth === 0), {
      message: 'the panel collapsed',
    });
    // Opening the project again (as at every start, the collapsed state being remembered) opens
    // its oldest document into the hidden pane: nothing may be drawn there.
    await kit.openProject(app, PROJECT, { nodes: 1 });
    await waitUntil(async () => (await openDocId()) === DOCS.breve.id, { message: 'opened while hidden' });
    const hidden = await viewerRun(async () => (await window.__mod('pdf/viewer.js')).liveCounts());
    assert.equal(hidden.bitmaps, 0, 'no page drawn in a pane without a size');

    await app.driver.findElement(By.id('pdf-toggle')).click();
    const pane = await app.exec(() => {
      const r = document.getElementById('pdf-scroll').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), h: r.height };
    });
    assert.ok(pane.h > 0, 'the pane is shown');
    // Real wheel notches down to the last pages.
    xWheel(app, pane.x, pane.y, 30);
    const drawn = (num) =>
      app.exec((n) => (document.querySelector(`.pdf-page[data-page="${n}"] canvas`)?.width ?? 0) > 0, num);
    await waitUntil(() => drawn(6), { timeout: 15000, message: 'page 6 drawn after the scroll' });
    await waitUntil(
      () => app.exec(() => document.querySelectorAll('.pdf-page[data-page="6"] .pdf-text span').length > 0),
      { message: 'the text layer of page 6' },
    );
    const counts = await viewerRun(async () => (await window.__mod('pdf/viewer.js')).liveCounts());
    assert.ok(counts.bitmaps <= 4, `only the pages near the view hold a bitmap (${counts.bitmaps})`);

    // A press on page 6's text (the last one, in full view) selects it: the press is on a page, so it starts no pan.
    const run = await app.exec(() => {
      const r = document.querySelector('.pdf-page[data-page="6"] .pdf-text span').getBoundingClientRect();
      return { left: Math.round(r.left + 1), right: Math.round(r.right - 1), y: Math.round((r.top + r.bottom) / 2) };
    });
    const top = await app.exec(() => document.getElementById('pdf-scroll').scrollTop);
    await actions()
      .move({ x: run.left, y: run.y, origin: 'viewport' })
      .press()
      .move({ x: Math.round((run.left + run.right) / 2), y: run.y, origin: 'viewport', duration: 100 })
      .move({ x: run.right, y: run.y, origin: 'viewport', duration: 100 })
      .release()
      .perform();
    assert.match(await app.exec(() => document.getSelection().toString()), /Pagina 6/);
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').scrollTop), top, 'no pan');
  });

  test('a document whose file is missing empties the pane and closes the one before, which opens again on a click', async () => {
    await app.exec(() => window.__toasts && (window.__toasts.length = 0));
    await railItem('Mancante').click();
    await waitUntil(async () => (await kit.toasts(app)).length > 0, { message: 'the failure toast' });
    assert.deepEqual(await kit.toasts(app), [{ text: 'Impossibile aprire "Mancante"', error: true }]);
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), false);
    await waitUntil(async () => (await openDocId()) === null, { message: 'the previous document closed' });

    await railItem('Breve').click();
    await waitUntil(async () => (await openDocId()) === DOCS.breve.id, { message: 'Breve open again' });
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').hidden), false);
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), true);
  });

  test('a double click on a node while its document opens shows the passage once it is open; a page that never finishes drawing gives up and says so', async () => {
    await app.exec(() => window.__toasts && (window.__toasts.length = 0));
    // Page 1 of this document never finishes drawing: the open lasts until its drawing is given up.
    await railItem('Annidato').click();
    await waitUntil(
      () => app.exec(() => document.querySelector('#doc-list .doc-item.active .doc-name')?.textContent === 'Annidato'),
      { message: 'Annidato opening' },
    );
    const node = await kit.centre(app, NODE);
    await actions().move({ x: node.x, y: node.y, origin: 'viewport' }).doubleClick().perform();
    assert.notEqual(await openDocId(), DOCS.annidato.id, 'still opening when the double click came');

    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="2"] .pdf-highlight') !== null), {
      timeout: 30000,
      message: 'the passage lit on page 2',
    });
    assert.equal(
      await app.exec(() => document.querySelector('.pdf-page[data-page="1"] .pdf-page-note')?.textContent),
      'Pagina troppo complessa',
    );
    // The rest of the document is there: page 2 drawn, with its text.
    await waitUntil(() => app.exec(() => (document.querySelector('.pdf-page[data-page="2"] canvas')?.width ?? 0) > 0), {
      message: 'page 2 drawn',
    });
    assert.deepEqual(await kit.toasts(app), []);
  });

  test('pages of 200 inches a side are drawn within the bitmap budget', async () => {
    await railItem('Enorme').click();
    const bitmap = await waitUntil(
      () =>
        app.exec(() => {
          const c = document.querySelector('.pdf-page[data-page="1"] canvas');
          return c && c.width > 0 ? { w: c.width, h: c.height } : null;
        }),
      { timeout: 30000, message: 'page 1 drawn' },
    );
    assert.ok(bitmap.w * bitmap.h <= 16 * 1024 * 1024 + 2 * 16384, `${bitmap.w} × ${bitmap.h}`);
    const box = await app.exec(() => document.querySelector('.pdf-page[data-page="1"]').offsetWidth);
    const scale = await viewerRun(async () => (await window.__mod('pdf/viewer.js')).zoom());
    assert.equal(box, Math.round(14400 * scale), 'the page keeps its size on screen');
  });
});

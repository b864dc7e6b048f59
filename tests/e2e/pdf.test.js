// The PDF side of the work screen in the real application, driven by real input: importing
// through the file picker, the rail, the page column with its text layer, selecting a passage
// with the mouse, zoom, the splitter and the panel toggles across a restart. One app for the
// whole file; each test goes on from the state the previous one left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { FIXTURES, startApp, tempDir, waitUntil, xOrigin, xdotool } from './harness.js';
import { PASSAGE } from '../fixtures/make-pdfs.js';

const { By, Origin } = webdriver;

// The page's own modules, by URL: the very instances the application uses. Toasts are recorded
// from the moment of installing.
const PAGE_HELPERS = `
  if (window.__toasts) return;
  window.__mod = (name) => import(new URL('app/' + name, location.href).href);
  window.__toasts = [];
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) {
      if (n.classList?.contains('toast')) window.__toasts.push({ text: n.textContent, error: n.classList.contains('error') });
    }
  }).observe(document.body, { childList: true, subtree: true });`;

describe('PDF pane and work area', () => {
  let app;
  let root;
  let files;
  let projectId;

  const $ = (css) => app.driver.findElement(By.css(css));
  const toasts = () => app.exec(() => window.__toasts.slice());
  const railNames = () => app.exec(() => [...document.querySelectorAll('#doc-list .doc-name')].map((e) => e.textContent));
  const actions = () => app.driver.actions({ async: true });

  async function settled() {
    await waitUntil(() => app.exec(() => !document.getElementById('splash')), { timeout: 15000, message: 'the splash to go' });
    await app.exec(PAGE_HELPERS);
  }

  /** Page and viewport state of the pane, read in the page. */
  const paneState = () =>
    app.exec(() =>
      [...document.querySelectorAll('#pdf-scroll .pdf-page')].map((p) => ({
        num: Number(p.dataset.page),
        width: p.offsetWidth,
        height: p.offsetHeight,
        bitmap: p.querySelector('canvas').width,
        spans: p.querySelectorAll('.pdf-text span').length,
      })),
    );

  before(async () => {
    root = tempDir('tramelot-e2e-pdf-');
    const inbox = tempDir('tramelot-e2e-pdf-files-');
    files = {
      lines: path.join(inbox, 'Dispensa.pdf'),
      columns: path.join(inbox, 'Colonne.pdf'),
      fake: path.join(inbox, 'Appunti.pdf'),
    };
    fs.copyFileSync(path.join(FIXTURES, 'lines.pdf'), files.lines);
    fs.copyFileSync(path.join(FIXTURES, 'two-columns.pdf'), files.columns);
    fs.writeFileSync(files.fake, 'solo testo, non un PDF\n');
    app = await startApp();
    await settled();
    projectId = await app.run(async (dir) => {
      localStorage.setItem('tramelot.projectsDir', dir);
      localStorage.removeItem('tramelot.railCollapsed');
      localStorage.removeItem('tramelot.pdfPanelCollapsed');
      const store = await window.__mod('store.js');
      const { newProject } = await window.__mod('model.js');
      const project = newProject('Biologia');
      await store.projects.add(project);
      const { openProject } = await window.__mod('main/screens.js');
      await openProject(project.id);
      return project.id;
    }, root);
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
    if (files) fs.rmSync(path.dirname(files.lines), { recursive: true, force: true });
  });

  test('importing three files, one a text file named .pdf: two imported, one error toast, the rail lists the two', async () => {
    assert.equal(await app.exec(() => document.getElementById('rail-empty').hidden), false);
    // The hidden picker, answered as a user's choice of three files.
    await $('#pdf-input').sendKeys([files.lines, files.columns, files.fake].join('\n'));
    await waitUntil(async () => (await toasts()).length >= 2, { timeout: 20000, message: 'the import toasts' });
    assert.deepEqual(await toasts(), [
      { text: '2 PDF importati', error: false },
      { text: '"Appunti.pdf" non è un PDF leggibile', error: true },
    ]);
    assert.deepEqual(await railNames(), ['Dispensa', 'Colonne']);
    assert.deepEqual(
      await app.exec(() => [...document.querySelectorAll('#doc-list .doc-pages')].map((e) => e.textContent)),
      ['3 pp.', '1 pp.'],
    );
    assert.equal(await app.exec(() => document.getElementById('rail-empty').hidden), true);
    assert.equal(await app.exec(() => document.getElementById('rail-progress')), null, 'the progress line is gone');
    // Imported, not opened; both on disk.
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').hidden), true);
    const onDisk = await waitUntil(() => {
      const data = JSON.parse(fs.readFileSync(path.join(root, 'Biologia', 'project.json'), 'utf8'));
      return data.documents.length === 2 && data;
    }, { timeout: 5000, message: 'the documents on disk' });
    assert.deepEqual(onDisk.documents.map((d) => [d.name, d.pageCount]), [['Dispensa', 3], ['Colonne', 1]]);
    assert.deepEqual(fs.readFileSync(path.join(root, 'Biologia', 'pdf', onDisk.documents[0].file)), fs.readFileSync(files.lines));
  });

  test('opening a document from the rail lays out every page, draws the first and builds its text layer', async () => {
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Dispensa"]]')).click();
    await waitUntil(async () => (await paneState())[0]?.bitmap > 0, { timeout: 15000, message: 'page 1 drawn' });
    await waitUntil(async () => (await paneState())[0].spans > 0, { message: 'the text layer of page 1' });
    const pages = await paneState();
    assert.deepEqual(pages.map((p) => [p.num, p.width, p.height]), [[1, 612, 792], [2, 612, 792], [3, 612, 792]]);
    assert.equal(await app.exec(() => document.querySelector('#doc-list .doc-item.active .doc-name').textContent), 'Dispensa');
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), true);
    const text = await app.exec(() => document.querySelector('.pdf-page[data-page="1"] .pdf-text').textContent);
    assert.match(text, /Capitolo primo/);
    await app.screenshot('pdf-open');
  });

  test('dragging across the text layer selects a passage whose SourceRef points at it', async () => {
    // Bring page 2's passage into view, then drag from the start of its first line to the end of its third.
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToRect(2, { x: 72, y: 100, w: 100, h: 50 }));
    await waitUntil(() => app.exec(() => document.querySelectorAll('.pdf-page[data-page="2"] .pdf-text span').length >= 3), {
      message: 'the text layer of page 2',
    });
    const runs = await app.exec(() =>
      [...document.querySelectorAll('.pdf-page[data-page="2"] .pdf-text span')].slice(0, 3).map((s) => {
        const r = s.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }),
    );
    const from = { x: Math.round(runs[0].left + 1), y: Math.round((runs[0].top + runs[0].bottom) / 2) };
    const to = { x: Math.round(runs[2].right - 1), y: Math.round((runs[2].top + runs[2].bottom) / 2) };
    await actions()
      .move({ x: from.x, y: from.y, origin: Origin.VIEWPORT })
      .press()
      .move({ x: Math.round((from.x + to.x) / 2), y: Math.round((from.y + to.y) / 2), origin: Origin.VIEWPORT, duration: 100 })
      .move({ x: to.x, y: to.y, origin: Origin.VIEWPORT, duration: 100 })
      .release()
      .perform();
    const ref = await app.run(async () => (await window.__mod('pdf/select.js')).getSelectionRef());
    assert.ok(ref, 'a SourceRef');
    const docId = await app.run(async () => (await window.__mod('pdf/viewer.js')).currentDocId());
    assert.equal(ref.docId, docId);
    assert.equal(ref.page, 2);
    assert.equal(ref.rects.length, 3, JSON.stringify(ref.rects));
    ref.rects.forEach((r, i) => {
      // A 14-point line: its box starts at the line's left edge and spans the glyphs around the baseline.
      assert.ok(Math.abs(r.x - PASSAGE[i].x) < 3, `line ${i + 1} x ${r.x}`);
      assert.ok(r.y < PASSAGE[i].y && r.y + r.h > PASSAGE[i].y - 4, `line ${i + 1} y ${r.y}..${r.y + r.h}`);
      assert.ok(r.w > 150 && r.w < 400, `line ${i + 1} w ${r.w}`);
    });
    assert.match(ref.text, /^La cellula e l unita fondamentale della vita\.\s+Ogni organismo vivente e fatto di cellule\.\s+Le cellule nascono/);
    // At another zoom the text layer is laid out again in place: the selection survives, and
    // its rectangles stay the same in PDF space. (The zoom is set directly: a click on a button
    // takes the selection away, as anywhere in a page.)
    const again = await app.run(async () => {
      (await window.__mod('pdf/viewer.js')).setZoom(1.25);
      await new Promise((r) => requestAnimationFrame(r));
      return (await window.__mod('pdf/select.js')).getSelectionRef();
    });
    assert.ok(again, 'the selection survives the zoom');
    assert.equal(await $('#pdf-zoom-value').getText(), '125%');
    again.rects.forEach((r, i) => {
      for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(r[k] - ref.rects[i][k]) < 1, `${k} of line ${i + 1} at 125%`);
    });
    await app.screenshot('pdf-selection');
  });

  test('zoom: the buttons step by 1.25, Ctrl+wheel by 1.1; pages are resized and the label follows', async () => {
    const size = async () => (await paneState())[0];
    assert.deepEqual([(await size()).width, (await size()).height], [765, 990]);
    await $('#pdf-zoom-out').click();
    assert.equal(await $('#pdf-zoom-value').getText(), '100%');
    // WebDriver's wheel arrives without ctrlKey here: a real X wheel notch with Ctrl held.
    const at = await app.exec(() => {
      const r = document.getElementById('pdf-scroll').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    const o = await xOrigin(app);
    xdotool(app, 'mousemove', Math.round(o.x + at.x), Math.round(o.y + at.y), 'keydown', 'ctrl', 'click', 4, 'keyup', 'ctrl');
    await waitUntil(async () => (await $('#pdf-zoom-value').getText()) === '110%', { message: 'the wheel zoom' });
    await $('#pdf-zoom-out').click();
    assert.equal(await $('#pdf-zoom-value').getText(), '88%');
    await $('#pdf-zoom-in').click();
  });

  test('the splitter and the collapsed panels survive reopening the project', async () => {
    const splitter = await $('#splitter');
    const before = await app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width);
    await actions().move({ origin: splitter }).press().move({ origin: splitter, x: 120, y: 0, duration: 150 }).release().perform();
    const after = await app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width);
    // The pane's edge jumps to the pointer at the press (the middle of the 6 px line), then follows it.
    assert.ok(Math.abs(after - before - 120) <= 4, `pane ${before} → ${after}`);
    const ratio = await app.run(async () => (await window.__mod('main/state.js')).state.splitRatio);
    await waitUntil(
      () => JSON.parse(fs.readFileSync(path.join(root, 'Biologia', 'project.json'), 'utf8')).project.splitRatio === ratio,
      { timeout: 5000, message: 'the ratio on disk' },
    );
    await $('#rail-toggle').click();
    assert.equal(await $('#rail-toggle').getAttribute('title'), 'Mostra documenti');
    // Collapsing the rail widens the contested width; the ratio is kept.
    const kept = await app.exec(() => {
      const body = document.getElementById('work-body').clientWidth;
      const usable = body - document.getElementById('rail').offsetWidth - document.getElementById('splitter').offsetWidth;
      return document.getElementById('pdf-pane').offsetWidth / usable;
    });
    assert.ok(Math.abs(kept - ratio) < 0.01, `ratio ${ratio} → ${kept}`);
    await $('#pdf-toggle').click();
    assert.equal(await app.exec(() => document.getElementById('pdf-pane').offsetWidth), 0);

    await app.restart();
    await settled();
    await waitUntil(() => app.exec(() => !document.getElementById('work').hidden), { message: 'the project reopened' });
    assert.equal(await app.exec(() => document.getElementById('rail').classList.contains('collapsed')), true);
    assert.equal(await app.exec(() => document.getElementById('work-body').classList.contains('pdf-collapsed')), true);
    assert.equal(await $('#pdf-toggle').getAttribute('title'), 'Mostra PDF');
    await $('#pdf-toggle').click();
    await $('#rail-toggle').click();
    // The rail widens over 0.15 s; the pane follows it to the same ratio.
    await waitUntil(
      async () => Math.abs((await app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width)) - after) <= 2,
      { timeout: 3000, message: `the pane back at ${after} px` },
    );
    assert.equal(await app.run(async () => (await window.__mod('main/state.js')).state.splitRatio), ratio);
  });

  test('removing the open document asks first, then empties the pane', async () => {
    await waitUntil(async () => (await railNames()).length === 2, { message: 'the rail' });
    // The first document was reopened with the project.
    await waitUntil(() => app.exec(() => document.querySelector('#doc-list .doc-item.active') !== null), { message: 'an open document' });
    await app.exec(() => document.querySelector('#doc-list .doc-item.active .doc-remove').click());
    await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt[open]') !== null), { message: 'the confirmation' });
    assert.equal(await app.exec(() => document.querySelector('dialog.prompt .prompt-message').textContent), 'Rimuovere "Dispensa" dal progetto?');
    assert.equal(await app.exec(() => document.activeElement.textContent), 'Annulla');
    await $('dialog.prompt .btn.danger').click();
    await waitUntil(async () => (await railNames()).length === 1, { message: 'the rail without it' });
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), false);
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').hidden), true);
  });
});

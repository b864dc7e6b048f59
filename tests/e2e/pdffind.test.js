// The PDF that knows the board, in the real application with real input: find in the open PDF
// (Ctrl+Shift+F, the count growing as pages are read, Enter to a far page), the passages already
// on the board marked on their page (a drop, a click on the mark, undo, the toggle), and fit to
// width following the splitter. One app for the whole file; each test goes on from the last.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';
import { makePdf, proseLines } from './pdf.js';

const { By, Key, Origin } = webdriver;

const WORD_LINE = 'la Fotosintesi clorofilliana avviene nei cloroplasti';
const PROSE_3 = 'Pagina 1 riga 3: il testo scorre sulla pagina';

/** 60 pages of prose; the word is on pages 1 and 40 (in capitals and accented there). */
function studyPdf() {
  return makePdf({
    pages: Array.from({ length: 60 }, (_, i) => {
      const num = i + 1;
      const lines = proseLines(`Pagina ${num}`, { count: 12 });
      if (num === 1) lines.push({ x: 56, y: 320, text: WORD_LINE });
      if (num === 40) lines.push({ x: 56, y: 340, text: 'Riassunto: FOTOSINTESI e respirazione' });
      return { lines };
    }),
  });
}

describe('find in the PDF, passages marked, fit to width', () => {
  let app;
  let root;
  let inbox;

  const actions = () => app.driver.actions({ async: true });
  const count = () => app.exec(() => document.getElementById('pdf-find-count').textContent);
  const marks = (page) =>
    app.exec((n) => document.querySelectorAll(`.pdf-page[data-page="${n}"] .pdf-mark`).length, page);
  const boardNodes = () =>
    app.run(async () => (await window.__mod('canvas/node.js')).allRecords().map((r) => JSON.parse(JSON.stringify(r))));

  before(async () => {
    root = tempDir('tramelot-e2e-pdffind-');
    inbox = tempDir('tramelot-e2e-pdffind-files-');
    const file = path.join(inbox, 'Biologia.pdf');
    fs.writeFileSync(file, studyPdf());
    const second = path.join(inbox, 'Chimica.pdf');
    fs.writeFileSync(
      second,
      makePdf({
        pages: [1, 2, 3].map((n) => ({
          lines: n === 3 ? [{ x: 40, y: 80, text: 'energia e fotosintesi' }] : proseLines(`Chimica ${n}`, { count: 4 }),
        })),
      }),
    );
    app = await startApp();
    await kit.prepare(app);
    await app.exec(() => localStorage.removeItem('tramelot.coverage'));
    await kit.openNewProject(app, root, 'Studio');
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(`${file}\n${second}`);
    await waitUntil(async () => (await app.exec(() => document.querySelectorAll('.doc-item').length)) === 2, {
      timeout: 30000,
      message: 'the import',
    });
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Biologia"]]')).click();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
      timeout: 15000,
      message: 'page 1 drawn',
    });
  });

  after(async () => {
    await app?.close();
    for (const dir of [root, inbox]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('Ctrl+Shift+F, a word on pages 1 and 40: full count once read, Enter brings page 40 into view', async () => {
    // From the board with the PDF panel collapsed: the panel comes back with its field focused.
    await app.driver.findElement(By.css('#pdf-toggle')).click();
    await app.driver.findElement(By.css('#board-pane .section-label')).click();
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('f').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    assert.equal(await app.exec(() => document.activeElement?.id), 'pdf-find-field');
    assert.equal(await app.exec(() => document.getElementById('work-body').classList.contains('pdf-collapsed')), false);
    await actions().sendKeys('fotosìntesi').perform();
    await waitUntil(async () => (await count()) === '1 / 2', { timeout: 20000, message: 'the full count' });
    // The hit on page 1 is current and marked over its word as the text layer sets it.
    const current = await waitUntil(() =>
      app.exec(() => {
        const box = document.querySelector('.pdf-page[data-page="1"] .pdf-find-box.current')?.getBoundingClientRect();
        const span = [...document.querySelectorAll('.pdf-page[data-page="1"] .pdf-text span')].find((s) =>
          s.textContent.includes('Fotosintesi'),
        );
        if (!box || !span) return null;
        const range = document.createRange();
        const at = span.firstChild.data.indexOf('Fotosintesi');
        range.setStart(span.firstChild, at);
        range.setEnd(span.firstChild, at + 'Fotosintesi'.length);
        const word = range.getBoundingClientRect();
        return { left: box.left - word.left, right: box.right - word.right };
      }),
    );
    assert.ok(
      Math.abs(current.left) < 2 && Math.abs(current.right) < 2,
      `hit box off its word: ${JSON.stringify(current)}`,
    );
    await actions().sendKeys(Key.ENTER).perform();
    assert.equal(await count(), '2 / 2');
    const inView = await app.exec(() => {
      const box = document.querySelector('.pdf-page[data-page="40"] .pdf-find-box.current')?.getBoundingClientRect();
      const pane = document.getElementById('pdf-scroll').getBoundingClientRect();
      return !!box && box.top >= pane.top && box.bottom <= pane.bottom;
    });
    assert.ok(inView, 'the hit of page 40 is in the pane');
    // Shift+Enter wraps back; blanks find nothing; a word absent says so.
    await actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform();
    assert.equal(await count(), '1 / 2');
    await app.driver.findElement(By.css('#pdf-find-field')).click();
    await actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys(Key.BACK_SPACE, '   ').perform();
    assert.equal(await app.exec(() => document.getElementById('pdf-find-field').value), '   ');
    assert.equal(await count(), '');
    assert.equal(await app.exec(() => document.querySelectorAll('.pdf-find-box').length), 0);
    await actions().sendKeys('(.*)').perform();
    await waitUntil(async () => (await count()) === 'nessuna', { message: 'no hit for a literal pattern' });
    await actions().sendKeys(Key.ESCAPE).perform();
    assert.equal(await count(), '');
  });

  test('a dropped passage is marked on its page, a click on the mark selects and centres its node, undo takes both', async () => {
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToPage(1));
    await waitUntil(
      () => app.exec(() => document.querySelectorAll('.pdf-page[data-page="1"] .pdf-text span').length > 3),
      {
        timeout: 15000,
        message: 'the text layer of page 1',
      },
    );
    const line = await app.exec(() => {
      const span = [...document.querySelectorAll('.pdf-page[data-page="1"] .pdf-text span')].find((s) =>
        s.textContent.startsWith('Pagina 1 riga 3:'),
      );
      const r = span.getBoundingClientRect();
      return { left: r.left, right: r.right, y: Math.round((r.top + r.bottom) / 2) };
    });
    await actions()
      .move({ x: Math.round(line.left + 2), y: line.y, origin: Origin.VIEWPORT })
      .press()
      .move({ x: Math.round(line.right - 1), y: line.y, origin: Origin.VIEWPORT, duration: 150 })
      .release()
      .perform();
    assert.equal((await app.exec(() => document.getSelection().toString())).trim(), PROSE_3);
    const from = { x: Math.round((line.left + line.right) / 2), y: line.y };
    const to = await kit.boardSpot(app, 0.8, 0.8);
    await kit.dragInSteps(app, from, to);
    const [node] = await waitUntil(async () => {
      const list = await boardNodes();
      return list.length === 1 && list;
    });
    await waitUntil(async () => (await marks(1)) === 1, { message: `the mark on page 1 of ${JSON.stringify(node)}` });
    assert.match(await app.exec(() => document.querySelector('.doc-item .doc-notes')?.textContent), /^· 1 nota$/);

    // Move the board away, then click the mark: the node is selected and centred.
    await app.run(async () => (await window.__mod('canvas/board.js')).centerOn(5000, 5000));
    const at = await app.exec(() => {
      const r = document.querySelector('.pdf-page[data-page="1"] .pdf-mark').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    await actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).click().perform();
    assert.equal(
      await app.exec((id) => document.querySelector(`.node[data-id="${id}"]`).classList.contains('selected'), node.id),
      true,
    );
    const off = await app.exec((id) => {
      const n = document.querySelector(`.node[data-id="${id}"]`).getBoundingClientRect();
      const b = document.getElementById('board').getBoundingClientRect();
      return Math.hypot(n.left + n.width / 2 - (b.left + b.width / 2), n.top + n.height / 2 - (b.top + b.height / 2));
    }, node.id);
    assert.ok(off < 4, `node ${off} px off the board's centre`);

    await app.driver.findElement(By.css('#board-pane .section-label')).click();
    await actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await waitUntil(async () => (await boardNodes()).length === 0, { message: 'the node undone' });
    await waitUntil(async () => (await marks(1)) === 0, { message: 'the mark gone' });
    assert.equal(await app.exec(() => document.querySelector('.doc-item .doc-notes')), null);
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('z').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await waitUntil(async () => (await marks(1)) === 1, { message: 'the mark back with redo' });
  });

  test('the toggle hides the marks and is kept', async () => {
    await app.driver.findElement(By.css('#pdf-coverage')).click();
    await waitUntil(async () => (await marks(1)) === 0, { message: 'marks hidden' });
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.coverage')), '0');
    assert.equal(await app.exec(() => document.getElementById('pdf-coverage').getAttribute('aria-pressed')), 'false');
    await app.driver.findElement(By.css('#pdf-coverage')).click();
    await waitUntil(async () => (await marks(1)) === 1, { message: 'marks shown again' });
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.coverage')), '1');
  });

  test('Alt+Enter lists the hits of every PDF; a result dragged onto the board is a passage whose double click shows it', async () => {
    await app.driver.findElement(By.css('#board-pane .section-label')).click();
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('f').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await actions().sendKeys('fotosintesi').perform();
    await actions().keyDown(Key.ALT).sendKeys(Key.ENTER).keyUp(Key.ALT).perform();
    await waitUntil(() => app.exec(() => document.getElementById('pdf-results-count').textContent === '3 in 2 PDF'), {
      timeout: 20000,
      message: 'the list of both documents',
    });
    const groups = await app.exec(() =>
      [...document.querySelectorAll('.pdf-results-doc')].map((g) => ({
        name: g.querySelector('.pdf-results-name').textContent,
        pages: [...g.querySelectorAll('.pdf-result-page')].map((p) => p.textContent),
        hit: g.querySelector('mark').textContent,
      })),
    );
    assert.deepEqual(groups, [
      { name: 'Biologia · 2', pages: ['p. 1', 'p. 40'], hit: 'Fotosintesi' },
      { name: 'Chimica · 1', pages: ['p. 3'], hit: 'fotosintesi' },
    ]);
    const from = await app.exec(() => {
      const r = document.querySelectorAll('.pdf-results-doc')[1].querySelector('.pdf-result').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    const to = await kit.boardSpot(app, 0.3, 0.8);
    await kit.dragInSteps(app, from, to);
    const made = await waitUntil(async () => (await boardNodes()).find((n) => n.text === 'fotosintesi'), {
      message: 'the node of the result',
    });
    assert.equal(made.source.page, 3);
    assert.equal(made.source.rects.length, 1);
    const chimica = await app.exec(
      () => [...document.querySelectorAll('.doc-item')].find((i) => i.textContent.includes('Chimica')).dataset.id,
    );
    assert.equal(made.source.docId, chimica);

    // Esc from the board, where the drop left the focus, closes the results.
    await actions().sendKeys(Key.ESCAPE).perform();
    assert.equal(await app.exec(() => document.getElementById('pdf-results').hidden), true);
    await app.driver.findElement(By.css('#pdf-find-field')).sendKeys(Key.ESCAPE);
    const at = await kit.centre(app, made.id);
    await actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).doubleClick().perform();
    await waitUntil(
      () =>
        app.exec(() => {
          const box = document.querySelector('.pdf-page[data-page="3"] .pdf-highlight-box')?.getBoundingClientRect();
          const pane = document.getElementById('pdf-scroll').getBoundingClientRect();
          return !!box && box.width > 10 && box.top >= pane.top && box.bottom <= pane.bottom;
        }),
      { timeout: 15000, message: 'the hit shown in Chimica' },
    );
    // The page brought into view carries the mark of the passage just made.
    await waitUntil(async () => (await marks(3)) === 1, { message: 'the mark on Chimica page 3' });
    // Back to the first document for what follows.
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Biologia"]]')).click();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
      timeout: 15000,
      message: 'Biologia again',
    });
  });

  test('"↔" fits the page to the pane and keeps fitting when the splitter moves; a manual zoom ends it', async () => {
    const fits = () =>
      app.exec(() => {
        const page = document.querySelector('.pdf-page[data-page="1"]').getBoundingClientRect().width;
        return Math.abs(page - (document.getElementById('pdf-scroll').clientWidth - 32)) <= 2;
      });
    await app.driver.findElement(By.css('#pdf-fit')).click();
    assert.ok(await fits(), 'fitted');
    const splitter = await app.driver.findElement(By.css('#splitter'));
    await actions()
      .move({ origin: splitter })
      .press()
      .move({ origin: splitter, x: 100, y: 0, duration: 150 })
      .release()
      .perform();
    await waitUntil(fits, { message: 'fitted again after the splitter' });
    await app.driver.findElement(By.css('#pdf-zoom-in')).click();
    assert.equal(await app.exec(() => document.getElementById('pdf-fit').getAttribute('aria-pressed')), 'false');
    assert.equal(await fits(), false);
  });

  test('a document whose pages fit keeps the zoom; one wider than the pane at 100 % opens fitted', async () => {
    const open = async (name) => {
      await app.driver.findElement(By.xpath(`//li[contains(@class,"doc-item")][.//span[.="${name}"]]`)).click();
      await waitUntil(
        () =>
          app.exec((n) => {
            const item = document.querySelector('#doc-list .doc-item.active .doc-name');
            return item?.textContent === n && document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0;
          }, name),
        { timeout: 15000, message: `${name} drawn` },
      );
    };
    const zoom = () => app.exec(() => document.getElementById('pdf-zoom-value').textContent);
    const pressed = () => app.exec(() => document.getElementById('pdf-fit').getAttribute('aria-pressed'));
    const wide = path.join(inbox, 'Tavole.pdf');
    fs.writeFileSync(
      wide,
      makePdf({ pages: [{ size: [1400, 700], lines: [{ x: 40, y: 60, text: 'Tavola larga' }] }] }),
    );
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(wide);
    await waitUntil(async () => (await app.exec(() => document.querySelectorAll('.doc-item').length)) === 3, {
      timeout: 30000,
      message: 'the import of Tavole',
    });
    // Biologia's pages (300 wide) fit: a zoom chosen there carries over to Chimica's.
    await open('Biologia');
    await app.driver.findElement(By.css('#pdf-zoom-in')).click();
    const chosen = await zoom();
    assert.equal(await pressed(), 'false');
    await open('Chimica');
    assert.equal(await zoom(), chosen);
    assert.equal(await pressed(), 'false');
    // A page of 1400 units is wider than the pane at 100 %: it opens fitted, and fitting stays on.
    await open('Tavole');
    assert.equal(await pressed(), 'true');
    const fitted = await app.exec(() => {
      const page = document.querySelector('.pdf-page[data-page="1"]').getBoundingClientRect().width;
      return Math.abs(page - (document.getElementById('pdf-scroll').clientWidth - 32)) <= 1;
    });
    assert.ok(fitted, 'the wide page fills the pane');
    await app.driver.findElement(By.css('#pdf-zoom-out')).click();
    await open('Biologia');
  });

  test('a PDF without text says so in the count; a document that cannot be read is skipped and named in one toast', async () => {
    const blank = path.join(inbox, 'Bianco.pdf');
    fs.writeFileSync(blank, makePdf({ pages: [{ lines: [] }, { lines: [] }] }));
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(blank);
    await waitUntil(async () => (await app.exec(() => document.querySelectorAll('.doc-item').length)) === 4, {
      timeout: 30000,
      message: 'the import of Bianco',
    });
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Bianco"]]')).click();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
      timeout: 15000,
      message: 'Bianco drawn',
    });
    await app.driver.findElement(By.css('#board-pane .section-label')).click();
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('f').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys('fotosintesi').perform();
    await waitUntil(async () => (await count()) === 'Nessun testo in questo PDF', { message: 'no text said' });

    // A stored document whose bytes are damaged: the search across PDFs goes on without it.
    await app.run(async () => {
      const store = await window.__mod('store.js');
      const { newDocument } = await window.__mod('model.js');
      const { state } = await window.__mod('main/state.js');
      await store.documents.put(newDocument(state.current.id, new File(['%PDF-1.4 rotto'], 'Rotto.pdf'), 1));
      await (await window.__mod('main/docs.js')).renderDocs();
    });
    await kit.clearToasts(app);
    await app.driver.findElement(By.css('#pdf-find-all')).click();
    await waitUntil(() => app.exec(() => document.getElementById('pdf-results-count').textContent === '3 in 2 PDF'), {
      timeout: 20000,
      message: 'the list without the damaged document',
    });
    await waitUntil(async () => (await kit.toasts(app)).length > 0, { message: 'the toast' });
    assert.deepEqual(await kit.toasts(app), [{ text: 'PDF non letti nella ricerca: "Rotto"', error: true }]);
    await app.driver.findElement(By.css('#pdf-find-field')).sendKeys(Key.ESCAPE);
    assert.equal(await app.exec(() => document.getElementById('pdf-results').hidden), true);
  });

  test('the marks turned off stay off after a restart of the application', async () => {
    const biologia = async () => {
      await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Biologia"]]')).click();
      await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
        timeout: 15000,
        message: 'Biologia drawn',
      });
    };
    await biologia();
    await waitUntil(async () => (await marks(1)) === 1, { message: 'the mark of the passage' });
    await app.driver.findElement(By.css('#pdf-coverage')).click();
    await waitUntil(async () => (await marks(1)) === 0, { message: 'marks hidden' });

    await app.restart();
    await kit.prepare(app);
    await waitUntil(async () => (await app.exec(() => document.querySelectorAll('.doc-item').length)) === 5, {
      timeout: 20000,
      message: 'the project reopened',
    });
    await biologia();
    // The rail counts the passage, so the nodes are there; the page still shows no mark.
    await waitUntil(() => app.exec(() => document.querySelector('.doc-item .doc-notes')?.textContent === '· 1 nota'), {
      message: 'the passage counted',
    });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await marks(1), 0);
    assert.equal(await app.exec(() => document.getElementById('pdf-coverage').getAttribute('aria-pressed')), 'false');
    await app.driver.findElement(By.css('#pdf-coverage')).click();
    await waitUntil(async () => (await marks(1)) === 1, { message: 'marks shown again' });
  });
});

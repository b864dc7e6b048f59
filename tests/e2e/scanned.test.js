// A scanned PDF in the real application, with real input: its pages are pictures of known text
// (drawn at test time), so the pane offers to recognise them; the recognised words then behave as
// any PDF text — a sentence selected and dragged onto the board, its highlight, the find — and
// are kept beside the PDF, so reopening recognises nothing. "Ferma" keeps the pages done.
// One app for the whole file; each test goes on from the state the previous one left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';
import { makePdf } from './pdf.js';

const { By, Origin } = webdriver;

/** Pixels per PDF unit of the pictures; pages are 420 × 300 units. */
const PX = 3;
const PAGE_W = 420;
const PAGE_H = 300;
/** Where line i of a picture is drawn: left edge and baseline in PDF units, font size. */
const LEFT = 24;
const baseline = (i) => 60 + i * 40;
const FONT = 22;

const TEXTS = [
  ['La cellula è la più piccola', 'unità della vita.'],
  ['Il mitocondrio produce energia', 'per tutta la cellula.'],
  ['Le proteine sono sintetizzate', 'dai ribosomi nel citoplasma.'],
];
const LONG = Array.from({ length: 8 }, (_, i) => [`Pagina numero ${i + 1} di prova`, 'con una seconda riga.']);

/** In the page: each page's lines drawn black on white, as grey pixels (one byte each). */
function drawPictures(pages, px, w, h, left, font, baselines) {
  return pages.map((lines) => {
    const canvas = new OffscreenCanvas(w * px, h * px);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = '#000';
    ctx.font = `${font * px}px sans-serif`;
    lines.forEach((line, i) => ctx.fillText(line, left * px, baselines[i] * px));
    const rgba = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    const grey = new Uint8Array(canvas.width * canvas.height);
    for (let i = 0; i < grey.length; i++) grey[i] = rgba[i * 4];
    return grey;
  });
}

/** A PDF whose pages are those pictures only: no text at all. */
async function scannedPdf(app, texts) {
  const greys = await app.run(drawPictures.toString(), texts, PX, PAGE_W, PAGE_H, LEFT, FONT, [
    baseline(0),
    baseline(1),
  ]);
  return makePdf({
    pages: greys.map((grey) => ({
      size: [PAGE_W, PAGE_H],
      lines: [],
      image: { width: PAGE_W * PX, height: PAGE_H * PX, grey: Buffer.from(grey) },
    })),
  });
}

// Every text the rows' progress showed, and whether the bar was ever shown, from installing.
const WATCH = `
  if (window.__progress) return;
  window.__progress = [];
  new MutationObserver(() => {
    for (const el of document.querySelectorAll('.doc-ocr-progress')) {
      const last = window.__progress[window.__progress.length - 1];
      if (el.textContent && el.textContent !== last) window.__progress.push(el.textContent);
    }
  }).observe(document.getElementById('doc-list'), { childList: true, subtree: true, characterData: true });`;

describe('a scanned PDF becomes text', () => {
  let app;
  let root;
  let inbox;
  let projectId;
  let node; // the node made from the recognised sentence

  const actions = () => app.driver.actions({ async: true });
  const pdfDir = () => path.join(root, 'Scansioni', 'pdf');
  const keptFile = (name) => path.join(pdfDir(), `${name}.pdf.ocr.json`);
  const barShown = () =>
    app.exec(() => {
      const bar = document.getElementById('pdf-scan-bar');
      return !bar.hidden && bar.getBoundingClientRect().height > 0;
    });
  const spans = (page) =>
    app.exec(
      (n) =>
        [...document.querySelectorAll(`.pdf-page[data-page="${n}"] .pdf-text span`)].map((s) => {
          const r = s.getBoundingClientRect();
          return { text: s.textContent, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        }),
      page,
    );
  const progress = () => app.exec(() => window.__progress.slice());

  /** Imports a PDF through the picker and opens it with a click on its row. */
  async function importAndOpen(name, bytes) {
    const file = path.join(inbox, `${name}.pdf`);
    fs.writeFileSync(file, bytes);
    await kit.clearToasts(app);
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(file);
    await waitUntil(async () => (await kit.toastTexts(app)).includes('1 PDF importato'), {
      timeout: 20000,
      message: 'the import',
    });
    await app.driver.findElement(By.xpath(`//li[contains(@class,"doc-item")][.//span[.="${name}"]]`)).click();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
      timeout: 15000,
      message: 'page 1 drawn',
    });
  }

  before(async () => {
    root = tempDir('tramelot-e2e-scan-');
    inbox = tempDir('tramelot-e2e-scan-files-');
    app = await startApp();
    await kit.prepare(app);
    await app.exec(WATCH);
    projectId = await kit.openNewProject(app, root, 'Scansioni');
    await importAndOpen('Dispensa', await scannedPdf(app, TEXTS));
  });

  after(async () => {
    await app?.close();
    for (const dir of [root, inbox]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a PDF of pictures shows the bar that offers recognition, and nothing runs by itself', async () => {
    await waitUntil(barShown, { timeout: 15000, message: 'the bar' });
    assert.equal(
      await app.exec(() => document.querySelector('#pdf-scan-bar .pdf-scan-text').textContent),
      'Questo PDF è una scansione: il testo non è selezionabile.',
    );
    assert.equal(await app.driver.findElement(By.id('pdf-scan-start')).getText(), 'Riconosci il testo');
    await kit.sleep(500);
    assert.deepEqual(await progress(), []);
    assert.equal(fs.existsSync(keptFile('Dispensa')), false);
  });

  test('"Riconosci il testo" recognises every page with progress on the row, and keeps the words', async () => {
    await app.driver.findElement(By.id('pdf-scan-start')).click();
    await waitUntil(() => app.exec(() => !!document.querySelector('.doc-item .doc-ocr-stop')), {
      message: 'the stop button on the row',
    });
    assert.equal(await app.driver.findElement(By.css('.doc-item .doc-ocr-stop')).getText(), 'Ferma');
    await waitUntil(() => app.exec(() => !document.querySelector('.doc-ocr')), {
      timeout: 90000,
      message: 'the recognition to end',
    });
    const seen = await progress();
    assert.ok(seen.includes('Riconoscimento 1/3') && seen.includes('Riconoscimento 3/3'), seen.join(', '));
    assert.equal(await barShown(), false, 'the bar goes once every page is recognised');

    const line = (await spans(1))
      .map((s) => s.text)
      .join('')
      .split('\n')[0];
    assert.match(line, /^La cellula/);
    await waitUntil(() => fs.existsSync(keptFile('Dispensa')), { timeout: 10000, message: 'the kept file' });
    const kept = JSON.parse(fs.readFileSync(keptFile('Dispensa'), 'utf8'));
    assert.equal(kept.version, 1);
    assert.equal(kept.langs, 'ita+eng');
    assert.equal(kept.size, fs.statSync(path.join(pdfDir(), 'Dispensa.pdf')).size);
    assert.deepEqual(Object.keys(kept.pages), ['1', '2', '3']);
  });

  test('a recognised sentence selected and dragged onto the board becomes a node with its source', async () => {
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToRect(2, { x: 20, y: 40, w: 100, h: 40 }));
    await waitUntil(async () => (await spans(2)).length >= 4, { timeout: 15000, message: 'page 2 text layer' });
    const all = await spans(2);
    const first = all[0];
    const row = all.filter((s) => Math.abs(s.top - first.top) < 4);
    const last = row[row.length - 1];
    const y = Math.round((first.top + first.bottom) / 2);
    await actions()
      .move({ x: Math.round(first.left + 1), y, origin: Origin.VIEWPORT })
      .press()
      .move({ x: Math.round((first.left + last.right) / 2), y, origin: Origin.VIEWPORT, duration: 100 })
      .move({ x: Math.round(last.right - 1), y, origin: Origin.VIEWPORT, duration: 100 })
      .release()
      .perform();
    assert.equal((await app.exec(() => document.getSelection().toString())).trim(), TEXTS[1][0]);

    const to = await kit.boardSpot(app, 0.5, 0.4);
    const from = { x: Math.round((first.left + last.right) / 2), y };
    await kit.dragInSteps(app, from, to);
    await waitUntil(() => app.exec(() => document.querySelectorAll('#board-nodes .node').length === 1), {
      message: 'the node',
    });
    [node] = await app.run(async () =>
      (await window.__mod('canvas/node.js')).allRecords().map((r) => JSON.parse(JSON.stringify(r))),
    );
    assert.equal(node.text, TEXTS[1][0]);
    assert.equal(node.source.page, 2);
    assert.equal(node.source.text, TEXTS[1][0]);
    assert.equal(node.source.rects.length, 1);
    // The rectangle lies on the line as it was drawn in the picture, in PDF units.
    const [r] = node.source.rects;
    assert.ok(Math.abs(r.x - LEFT) < 4, `left edge ${r.x}`);
    assert.ok(r.y < baseline(0) && r.y + r.h > baseline(0) - FONT * 0.6, `line ${r.y}…${r.y + r.h}`);
    assert.ok(r.w > 250 && r.w < 340, `width ${r.w}`);
  });

  test('a double click on the node lights the passage on its recognised page', async () => {
    // Page 1 in view first: the highlight must bring page 2 back.
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToPage(1));
    const c = await kit.centre(app, node.id);
    await actions().move({ x: c.x, y: c.y, origin: Origin.VIEWPORT }).doubleClick().perform();
    await waitUntil(
      () => app.exec(() => !!document.querySelector('.pdf-page[data-page="2"] .pdf-highlight .pdf-highlight-box')),
      { message: 'the highlight' },
    );
    const [box, word] = await app.exec(() => {
      const b = document.querySelector('.pdf-page[data-page="2"] .pdf-highlight-box').getBoundingClientRect();
      const s = document.querySelector('.pdf-page[data-page="2"] .pdf-text span').getBoundingClientRect();
      return [
        { left: b.left, top: b.top, bottom: b.bottom },
        { left: s.left, top: s.top, bottom: s.bottom },
      ];
    });
    assert.ok(Math.abs(box.left - word.left) < 3 && Math.abs(box.top - word.top) < 3, 'over the first word');
  });

  test('the find in the PDF finds a recognised word', async () => {
    const field = await app.driver.findElement(By.id('pdf-find-field'));
    await field.click();
    await field.sendKeys('ribosomi');
    await waitUntil(() => app.exec(() => document.getElementById('pdf-find-count').textContent === '1 / 1'), {
      timeout: 15000,
      message: 'one hit',
    });
    assert.equal(await app.exec(() => document.querySelectorAll('.pdf-page[data-page="3"] .pdf-find-box').length), 1);
    await field.clear();
  });

  test('duplicating the project copies the kept words, and reopening it recognises nothing again', async () => {
    const written = fs.statSync(keptFile('Dispensa')).mtimeMs;
    await app.driver.findElement(By.id('logo-home')).click();
    const card = `.project-card[data-id="${projectId}"]`;
    await waitUntil(() => app.exec((c) => !!document.querySelector(c), card), { message: 'the card' });
    const at = await app.exec((c) => {
      const r = document.querySelector(c).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, card);
    await kit.menuEntry(app, at, 'Duplica');
    const copied = path.join(root, 'Scansioni (copia)', 'pdf', 'Dispensa.pdf.ocr.json');
    await waitUntil(() => fs.existsSync(copied), { message: 'the copy of the kept words' });
    assert.equal(fs.readFileSync(copied, 'utf8'), fs.readFileSync(keptFile('Dispensa'), 'utf8'));

    // Home is drawn again with the copy: the card is found anew.
    await waitUntil(() => app.exec(() => document.querySelectorAll('.project-card').length === 2), {
      message: 'the copy listed',
    });
    await app.driver.findElement(By.css(card)).click();
    await waitUntil(async () => (await spans(1)).length >= 3, { timeout: 15000, message: 'page 1 recognised words' });
    await kit.sleep(1500);
    assert.equal(await barShown(), false);
    assert.equal(await app.exec(() => document.querySelector('.doc-ocr')), null);
    assert.equal(fs.statSync(keptFile('Dispensa')).mtimeMs, written);
  });

  test('"Ferma" stops the recognition and keeps the pages already done', async () => {
    await app.exec(() => (window.__progress.length = 0));
    await importAndOpen('Lunga', await scannedPdf(app, LONG));
    await waitUntil(barShown, { timeout: 15000, message: 'the bar' });
    await app.driver.findElement(By.id('pdf-scan-start')).click();
    await waitUntil(async () => (await progress()).some((p) => /^Riconoscimento [1-7]\/8$/.test(p)), {
      timeout: 90000,
      message: 'a page done',
    }).catch(async (e) => {
      // What the row and the toasts said instead.
      e.message += `: ${JSON.stringify({ progress: await progress(), toasts: await kit.toastTexts(app) })}`;
      throw e;
    });
    await app.driver.findElement(By.css('.doc-item .doc-ocr-stop')).click();
    await waitUntil(() => app.exec(() => !document.querySelector('.doc-ocr')), { message: 'the stop' });
    await waitUntil(() => fs.existsSync(keptFile('Lunga')), { timeout: 10000, message: 'the kept file' });
    const done = Object.keys(JSON.parse(fs.readFileSync(keptFile('Lunga'), 'utf8')).pages).length;
    assert.ok(done >= 1 && done < 8, `${done} pages kept`);
    assert.equal(await barShown(), true, 'the pages left are still offered');
  });

  test('removing the PDF while it is being recognised stops it, removes its kept words and writes none again', async () => {
    // The pages left are recognised on from where the stop left them.
    await app.exec(() => (window.__progress.length = 0));
    await app.driver.findElement(By.id('pdf-scan-start')).click();
    await waitUntil(() => app.exec(() => !!document.querySelector('.doc-item .doc-ocr-stop')), {
      message: 'the recognition under way',
    });
    const item = await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Lunga"]]'));
    await actions().move({ origin: item }).perform();
    await item.findElement(By.css('.doc-remove')).click();
    await app.driver.findElement(By.xpath('//button[.="Elimina"]')).click();
    await waitUntil(() => !fs.existsSync(keptFile('Lunga')), { message: 'the kept file removed' });
    // Longer than the wait between two writes of the kept file: none comes back.
    await kit.sleep(5000);
    assert.equal(fs.existsSync(keptFile('Lunga')), false);
    assert.equal(await app.exec(() => document.querySelector('.doc-ocr')), null);
    assert.equal(fs.existsSync(keptFile('Dispensa')), true);
    assert.equal(fs.existsSync(path.join(pdfDir(), 'Lunga.pdf')), true, 'the PDF itself stays');
  });
});

describe('a long scanned PDF', () => {
  let app;
  let root;
  let inbox;

  before(async () => {
    root = tempDir('tramelot-e2e-scan-long-');
    inbox = tempDir('tramelot-e2e-scan-long-files-');
    app = await startApp();
    await kit.prepare(app);
    await kit.openNewProject(app, root, 'Lunga');
  });

  after(async () => {
    await app?.close();
    for (const dir of [root, inbox]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('"Riconosci il testo" pressed while its pages are still being looked at starts, counts and stops', async () => {
    // 400 small pages of one picture each: looking at them all takes a while.
    const [grey] = await app.run(drawPictures.toString(), [['Pagina di prova']], PX, 200, 60, 10, FONT, [40]);
    const pdf = makePdf({
      pages: Array.from({ length: 400 }, () => ({
        size: [200, 60],
        lines: [],
        image: { width: 200 * PX, height: 60 * PX, grey: Buffer.from(grey) },
      })),
    });
    const file = path.join(inbox, 'Mille.pdf');
    fs.writeFileSync(file, pdf);
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(file);
    await waitUntil(async () => (await kit.toastTexts(app)).includes('1 PDF importato'), { timeout: 30000 });
    await app.driver.findElement(By.css('.doc-item')).click();
    await waitUntil(() => app.exec(() => !document.getElementById('pdf-scan-bar').hidden), {
      timeout: 30000,
      message: 'the bar',
    });
    await app.driver.findElement(By.id('pdf-scan-start')).click();
    await waitUntil(() => app.exec(() => !!document.querySelector('.doc-ocr')), { message: 'the recognition started' });
    await waitUntil(
      () =>
        app.exec(() => /^Riconoscimento [1-9]\d*\/400$/.test(document.querySelector('.doc-ocr-progress')?.textContent)),
      { timeout: 90000, message: 'pages counted out of 400' },
    );
    await app.driver.findElement(By.css('.doc-ocr-stop')).click();
    await waitUntil(() => app.exec(() => !document.querySelector('.doc-ocr')), { message: 'the stop' });
    const kept = path.join(root, 'Lunga', 'pdf', 'Mille.pdf.ocr.json');
    await waitUntil(() => fs.existsSync(kept), { timeout: 10000, message: 'the kept file' });
    const done = Object.keys(JSON.parse(fs.readFileSync(kept, 'utf8')).pages).length;
    assert.ok(done >= 1 && done < 400, `${done} pages kept`);
  });

  test('a scanned page past the pages looked at in the background shows the bar once it comes into view', async () => {
    // 340 pages of text and a picture at the end: the background look stops well before it.
    const [grey] = await app.run(drawPictures.toString(), [['Pagina in fondo']], PX, 200, 60, 10, FONT, [40]);
    const text = (i) => ({
      size: [200, 60],
      lines: [{ x: 10, y: 40, text: `Pagina ${i} con il suo testo`, size: 10 }],
    });
    const pages = Array.from({ length: 339 }, (_, i) => text(i + 1));
    pages.push({ size: [200, 60], lines: [], image: { width: 200 * PX, height: 60 * PX, grey: Buffer.from(grey) } });
    const file = path.join(inbox, 'Profonda.pdf');
    fs.writeFileSync(file, makePdf({ pages }));
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(file);
    // The toast of the PDF before may still be up: wait for this one's row.
    const row = By.xpath('//li[contains(@class,"doc-item")][.//span[.="Profonda"]]');
    await waitUntil(async () => (await app.driver.findElements(row)).length > 0, {
      timeout: 30000,
      message: 'the row',
    });
    await app.driver.findElement(row).click();
    await waitUntil(() => app.exec(() => document.querySelector('#pdf-scroll .pdf-page') !== null), {
      message: 'the first page',
    });
    // Long enough for the background look to have reached page 340, were it still walking.
    await new Promise((resolve) => setTimeout(resolve, 4000));
    assert.equal(await app.exec(() => document.getElementById('pdf-scan-bar').hidden), true);
    const box = await app.exec(() => {
      const r = document.getElementById('pdf-scroll').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + 40) };
    });
    await app.driver.actions({ async: true }).move({ x: box.x, y: box.y, origin: 'viewport' }).click().perform();
    await app.driver.actions({ async: true }).keyDown(webdriver.Key.END).keyUp(webdriver.Key.END).perform();
    await waitUntil(() => app.exec(() => !document.getElementById('pdf-scan-bar').hidden), {
      timeout: 30000,
      message: 'the bar for the last page',
    });
  });
});

describe('a scanned PDF without the Italian trained data', () => {
  let app;
  let root;
  let inbox;
  let tessdata;

  before(async () => {
    root = tempDir('tramelot-e2e-scan-ita-');
    inbox = tempDir('tramelot-e2e-scan-ita-files-');
    // Only English is there.
    tessdata = tempDir('tramelot-e2e-tessdata-');
    const system = ['/usr/share/tesseract-ocr/5/tessdata', '/usr/share/tesseract-ocr/4.00/tessdata'].find((d) =>
      fs.existsSync(path.join(d, 'eng.traineddata')),
    );
    fs.symlinkSync(path.join(system, 'eng.traineddata'), path.join(tessdata, 'eng.traineddata'));
    app = await startApp({ env: { TESSDATA_PREFIX: tessdata } });
    await kit.prepare(app);
    await kit.openNewProject(app, root, 'Senza italiano');
  });

  after(async () => {
    await app?.close();
    for (const dir of [root, inbox, tessdata]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('the button says what is missing and offers nothing; the PDF reads as ever', async () => {
    const file = path.join(inbox, 'Dispensa.pdf');
    fs.writeFileSync(file, await scannedPdf(app, TEXTS.slice(0, 1)));
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(file);
    await waitUntil(async () => (await kit.toastTexts(app)).includes('1 PDF importato'), { timeout: 20000 });
    await app.driver.findElement(By.css('.doc-item')).click();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
      timeout: 15000,
      message: 'page 1 drawn',
    });
    await waitUntil(
      () => app.exec(() => document.getElementById('pdf-scan-start').textContent.startsWith('Riconoscimento non')),
      { timeout: 15000, message: 'the message on the button' },
    );
    const button = await app.driver.findElement(By.id('pdf-scan-start'));
    assert.equal(await button.getText(), 'Riconoscimento non disponibile: manca il pacchetto della lingua italiana');
    assert.equal(await button.isEnabled(), false);
    await button.click().catch(() => {});
    await kit.sleep(500);
    assert.equal(await app.exec(() => document.querySelector('.doc-ocr')), null);
  });
});

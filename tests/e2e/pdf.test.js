// The PDF side of the work screen in the real application, driven by real input: importing
// through the file picker, the rail, the page column with its text layer, selecting a passage
// with the mouse, zoom, the splitter and the panel toggles across a restart. One app for the
// whole file; each test goes on from the state the previous one left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { FIXTURES, startApp, tempDir, waitUntil, xOrigin, xdotool } from './harness.js';
import { PASSAGE } from '../fixtures/make-pdfs.js';
import { makePdf } from './pdf.js';
import * as kit from './boardkit.js';

const { By, Key, Origin } = webdriver;

/** Screenshots to look at by eye, kept outside the build folders. */
const shot = (name) => path.join(os.tmpdir(), 'tramelot-e2e-screens', `${name}.png`);

// The lines of the rail's import progress, each as it changes (the toasts are the board kit's).
const PROGRESS_WATCH = `
  if (window.__progress) return;
  window.__progress = [];
  new MutationObserver(() => {
    const line = document.getElementById('rail-progress');
    const text = line && line.firstChild.textContent + ' · ' + line.lastChild.textContent;
    if (text && window.__progress.at(-1) !== text) window.__progress.push(text);
  }).observe(document.body, { childList: true, subtree: true, characterData: true });`;

describe('PDF pane and work area', () => {
  let app;
  let root;
  let files;
  let projectId;

  const $ = (css) => app.driver.findElement(By.css(css));
  const toasts = () => kit.toasts(app);
  const railNames = () =>
    app.exec(() => [...document.querySelectorAll('#doc-list .doc-name')].map((e) => e.textContent));
  const actions = () => app.driver.actions({ async: true });

  /** The splash gone, the page helpers and the progress watch installed. */
  async function settled() {
    await kit.prepare(app);
    await app.exec(PROGRESS_WATCH);
  }

  /** Page and viewport state of the pane, read in the page. */
  const paneState = () =>
    app.exec(() =>
      [...document.querySelectorAll('#pdf-scroll .pdf-page')].map((p) => ({
        num: Number(p.dataset.page),
        width: p.offsetWidth,
        height: p.offsetHeight,
        bitmap: p.querySelector('canvas')?.width ?? 0,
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
    projectId = await kit.openNewProject(app, root, 'Biologia');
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
    // While it ran, the rail said which file of how many was being imported.
    assert.deepEqual(await app.exec(() => window.__progress), [
      'Importazione 1 di 3 · Dispensa.pdf',
      'Importazione 2 di 3 · Colonne.pdf',
      'Importazione 3 di 3 · Appunti.pdf',
    ]);
    assert.equal(await app.exec(() => document.getElementById('rail-progress')), null, 'the progress line is gone');
    assert.equal(
      await app.run(async () => (await window.__mod('pdf/pdfjs.js')).liveDocuments()),
      0,
      'page counting leaves no document open',
    );
    // Imported, not opened; both on disk.
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').hidden), true);
    const onDisk = await waitUntil(
      () => {
        const data = JSON.parse(fs.readFileSync(path.join(root, 'Biologia', 'project.json'), 'utf8'));
        return data.documents.length === 2 && data;
      },
      { timeout: 5000, message: 'the documents on disk' },
    );
    assert.deepEqual(
      onDisk.documents.map((d) => [d.name, d.pageCount]),
      [
        ['Dispensa', 3],
        ['Colonne', 1],
      ],
    );
    assert.deepEqual(
      fs.readFileSync(path.join(root, 'Biologia', 'pdf', onDisk.documents[0].file)),
      fs.readFileSync(files.lines),
    );
  });

  test('opening a document from the rail lays out every page, draws the first and builds its text layer', async () => {
    // Every scroll height the pane goes through, and where page 1 stands in it, from the first
    // page container on.
    await app.exec(() => {
      const scroll = document.getElementById('pdf-scroll');
      window.__heights = [];
      window.__firstTops = new Set();
      new MutationObserver(() => {
        const first = scroll.querySelector('.pdf-page');
        if (!first) return;
        window.__heights.push(scroll.scrollHeight);
        window.__firstTops.add(first.getBoundingClientRect().top - scroll.getBoundingClientRect().top);
      }).observe(scroll, {
        subtree: true,
        childList: true,
        attributes: true,
      });
    });
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Dispensa"]]')).click();
    await waitUntil(async () => (await paneState())[0]?.bitmap > 0, { timeout: 15000, message: 'page 1 drawn' });
    await waitUntil(async () => (await paneState())[0].spans > 0, { message: 'the text layer of page 1' });
    // Page 1 may come alone, then every other page at once below it: the scroll height changes
    // once at most, to the full column, and page 1 never moves under the reader.
    const { heights, firstTops } = await app.exec(() => ({
      heights: [...new Set(window.__heights)],
      firstTops: [...window.__firstTops],
    }));
    // Its Letter pages are wider than this pane at 100 %: the document opens fitted to the width.
    const room = await app.exec(() => document.getElementById('pdf-scroll').clientWidth - 32);
    assert.ok(room < 612, `a pane of ${room + 32} px`);
    const height = Math.round((792 * room) / 612);
    assert.ok(heights.length <= 2, `scroll heights ${heights}`);
    assert.equal(heights.at(-1), 3 * height + 4 * 16);
    assert.deepEqual(firstTops, [16]);
    const pages = await paneState();
    assert.deepEqual(
      pages.map((p) => [p.num, p.width, p.height]),
      [
        [1, room, height],
        [2, room, height],
        [3, room, height],
      ],
    );
    assert.equal(await app.exec(() => document.getElementById('pdf-fit').getAttribute('aria-pressed')), 'true');
    assert.equal(
      await app.exec(() => document.querySelector('#doc-list .doc-item.active .doc-name').textContent),
      'Dispensa',
    );
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), true);
    const text = await app.exec(() => document.querySelector('.pdf-page[data-page="1"] .pdf-text').textContent);
    assert.match(text, /Capitolo primo/);
    await app.screenshot(shot('pdf-open'));
  });

  test('dragging across the text layer selects a passage whose SourceRef points at it', async () => {
    // Bring page 2's passage into view, then drag from the start of its first line to the end of its third.
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToRect(2, { x: 72, y: 100, w: 100, h: 50 }));
    await waitUntil(
      () => app.exec(() => document.querySelectorAll('.pdf-page[data-page="2"] .pdf-text span').length >= 3),
      {
        message: 'the text layer of page 2',
      },
    );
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
      .move({
        x: Math.round((from.x + to.x) / 2),
        y: Math.round((from.y + to.y) / 2),
        origin: Origin.VIEWPORT,
        duration: 100,
      })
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
    assert.match(
      ref.text,
      /^La cellula e l unita fondamentale della vita\.\s+Ogni organismo vivente e fatto di cellule\.\s+Le cellule nascono/,
    );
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
      for (const k of ['x', 'y', 'w', 'h'])
        assert.ok(Math.abs(r[k] - ref.rects[i][k]) < 1, `${k} of line ${i + 1} at 125%`);
    });
    await app.screenshot(shot('pdf-selection'));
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
    xdotool(
      app,
      'mousemove',
      Math.round(o.x + at.x),
      Math.round(o.y + at.y),
      'keydown',
      'ctrl',
      'click',
      4,
      'keyup',
      'ctrl',
    );
    await waitUntil(async () => (await $('#pdf-zoom-value').getText()) === '110%', { message: 'the wheel zoom' });
    await $('#pdf-zoom-out').click();
    assert.equal(await $('#pdf-zoom-value').getText(), '88%');
    await $('#pdf-zoom-in').click();
  });

  test('overlapping opens: the one asked for last is shown, and every other engine document is destroyed', async () => {
    const state = await app.run(async () => {
      const viewer = await window.__mod('pdf/viewer.js');
      const { liveDocuments } = await window.__mod('pdf/pdfjs.js');
      const store = await window.__mod('store.js');
      const { state: s } = await window.__mod('main/state.js');
      const docs = await store.documents.listByProject(s.current.id);
      const [a, b] = await Promise.all(docs.map((d) => store.documents.get(d.id)));
      viewer.setZoom(1.25);
      const results = await Promise.all([viewer.openDoc(a), viewer.openDoc(b), viewer.openDoc(a), viewer.openDoc(b)]);
      const room = document.getElementById('pdf-scroll').clientWidth - 32;
      const fitted = [
        Math.abs(viewer.zoom() * 612 - room) < 0.01,
        document.querySelector('#pdf-scroll .pdf-page').offsetWidth === room,
      ];
      viewer.setZoom(1);
      return {
        results,
        fitted,
        shown: viewer.currentDocId() === b.id,
        pages: document.querySelectorAll('#pdf-scroll .pdf-page').length,
        columns: document.querySelectorAll('#pdf-scroll .pdf-column').length,
        live: liveDocuments(),
      };
    });
    // Both documents have Letter pages, wider than this pane at 100 %: the one shown opens fitted
    // to the width, whatever the zoom before (a document whose pages fit keeps it: pdffind.test.js).
    assert.deepEqual(state, {
      results: [false, false, false, true],
      fitted: [true, true],
      shown: true,
      pages: 1,
      columns: 1,
      live: 1,
    });
    // Back to the first document through the rail, as a user would.
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Dispensa"]]')).click();
    await waitUntil(async () => (await paneState()).length === 3 && (await paneState())[0].bitmap > 0, {
      message: 'Dispensa again',
    });
    assert.equal(await app.run(async () => (await window.__mod('pdf/pdfjs.js')).liveDocuments()), 1);
  });

  test('a source is brought into view and flashed over its passage, then goes out by itself', async () => {
    const ref = {
      page: 2,
      rects: PASSAGE.map((l) => ({ x: l.x, y: l.y - 12, w: 260, h: 16 })),
    };
    const shown = await app.run(async (source) => {
      const viewer = await window.__mod('pdf/viewer.js');
      viewer.scrollToPage(1);
      const { showSource } = await window.__mod('pdf/highlight.js');
      const ok = showSource(source);
      const boxes = [...document.querySelectorAll('.pdf-highlight .pdf-highlight-box')].map((b) => {
        const r = b.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      });
      const expected = source.rects.map((r) => viewer.pdfToScreen(2, r));
      const pane = document.getElementById('pdf-scroll').getBoundingClientRect();
      // Zooming keeps the boxes on the passage without redrawing them.
      viewer.setZoom(2);
      const b = document.querySelector('.pdf-highlight-box').getBoundingClientRect();
      const e = viewer.pdfToScreen(2, source.rects[0]);
      const zoomed = Math.max(
        Math.abs(b.left - e.x),
        Math.abs(b.top - e.y),
        Math.abs(b.width - e.w),
        Math.abs(b.height - e.h),
      );
      viewer.setZoom(1);
      return { ok, boxes, expected, inView: boxes[0].y > pane.top && boxes[0].y < pane.bottom, zoomed };
    }, ref);
    assert.equal(shown.ok, true);
    assert.equal(shown.boxes.length, 3);
    shown.boxes.forEach((b, i) => {
      for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(b[k] - shown.expected[i][k]) < 1, `box ${i + 1} ${k}`);
    });
    assert.ok(shown.inView, 'the passage is in the pane');
    assert.ok(shown.zoomed < 1, `off by ${shown.zoomed} px at 200 %`);
    await waitUntil(() => app.exec(() => !document.querySelector('.pdf-highlight')), {
      timeout: 2500,
      message: 'the highlight to go',
    });

    const edge = await app.run(async () => {
      const { showSource } = await window.__mod('pdf/highlight.js');
      const viewer = await window.__mod('pdf/viewer.js');
      const scroll = document.getElementById('pdf-scroll');
      scroll.scrollTop = 300;
      const missing = showSource({ page: 12, rects: [{ x: 0, y: 0, w: 10, h: 10 }] });
      const stayed = scroll.scrollTop;
      const bare = showSource({ page: 3, rects: [] });
      const page3 =
        document.querySelector('.pdf-page[data-page="3"]').getBoundingClientRect().top -
        scroll.getBoundingClientRect().top;
      return {
        missing,
        stayed,
        bare,
        page3: Math.round(page3),
        layers: document.querySelectorAll('.pdf-highlight').length,
      };
    });
    assert.deepEqual(edge, { missing: false, stayed: 300, bare: true, page3: 8, layers: 0 });
  });

  test('panning: the middle button anywhere, the primary button with Space held; a plain drag on text pans nothing', async () => {
    const o = await xOrigin(app);
    const at = await app.run(async () => {
      (await window.__mod('pdf/viewer.js')).setZoom(2);
      const scroll = document.getElementById('pdf-scroll');
      scroll.scrollTop = 600;
      scroll.scrollLeft = 100;
      const r = scroll.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    const scrollPos = () =>
      app.exec(() => [
        document.getElementById('pdf-scroll').scrollLeft,
        document.getElementById('pdf-scroll').scrollTop,
      ]);
    const X = (x, y) => [Math.round(o.x + x), Math.round(o.y + y)];
    // Middle button: WebDriver's middle press arrives as a primary one here, so X does it.
    xdotool(app, 'mousemove', ...X(at.x, at.y), 'mousedown', 2, 'mousemove', ...X(at.x - 40, at.y - 100), 'mouseup', 2);
    await waitUntil(async () => (await scrollPos())[1] === 700, { message: 'the middle-button pan' });
    assert.deepEqual(await scrollPos(), [140, 700]);

    // Space held over the pane: a primary drag pans, and Space itself does not page down. One X
    // command for the whole gesture, shorter than Xvfb's key auto-repeat delay; the pauses keep
    // WebKit from delivering the key's release ahead of the pointer events sent just before it.
    await app.exec(() => {
      const scroll = document.getElementById('pdf-scroll');
      window.__openHand = false;
      new MutationObserver(() => (window.__openHand ||= scroll.classList.contains('space-held'))).observe(scroll, {
        attributes: true,
      });
    });
    xdotool(
      app,
      'mousemove',
      ...X(at.x, at.y),
      'keydown',
      'space',
      'sleep',
      0.1,
      'mousedown',
      1,
      'sleep',
      0.05,
      'mousemove',
      ...X(at.x, at.y + 50),
      'sleep',
      0.05,
      'mouseup',
      1,
      'sleep',
      0.15,
      'keyup',
      'space',
    );
    await waitUntil(async () => (await scrollPos())[1] === 650, { message: 'the Space pan' });
    assert.equal(await app.exec(() => window.__openHand), true, 'the open hand showed');
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').classList.contains('space-held')), false);

    // Without Space, a drag on a page selects instead of panning.
    xdotool(app, 'mousemove', ...X(at.x, at.y), 'mousedown', 1, 'mousemove', ...X(at.x, at.y - 80), 'mouseup', 1);
    await app.nextFrame();
    assert.deepEqual(await scrollPos(), [140, 650]);
    await app.run(async () => (await window.__mod('pdf/viewer.js')).setZoom(1));
  });

  test('a pinch zooms at most once per frame without redrawing, then draws once at the end', async () => {
    // WebDriver's touch pointers arrive as mouse pointers in this web view, and X has no
    // touch screen here: the two fingers are pointer events made in the page.
    const result = await app.run(async () => {
      const viewer = await window.__mod('pdf/viewer.js');
      viewer.setZoom(1);
      const scroll = document.getElementById('pdf-scroll');
      const r = scroll.getBoundingClientRect();
      const cx = r.left + r.width / 2;
      const cy = r.top + r.height / 2;
      const finger = (type, id, x, y) =>
        scroll.dispatchEvent(
          new PointerEvent(type, {
            pointerId: id,
            pointerType: 'touch',
            clientX: x,
            clientY: y,
            bubbles: true,
            cancelable: true,
            isPrimary: id === 11,
          }),
        );
      const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
      const drawnAt = () => [...scroll.querySelectorAll('canvas')].map((c) => c.width).join();
      // Start from the pages near the view drawn at 100 %, none still being drawn (the pages
      // further away have elements but no bitmap).
      const settled = () => {
        const drawn = [...scroll.querySelectorAll('.pdf-page.drawn canvas')];
        return !viewer.isBusy() && drawn.length > 0 && drawn.every((c) => c.width === 612);
      };
      while (!settled()) await frame();
      const before = { zoom: viewer.zoom(), bitmaps: drawnAt() };
      finger('pointerdown', 11, cx - 50, cy);
      finger('pointerdown', 12, cx + 50, cy);
      // Three moves in one frame count as one step, to the last distance.
      for (const d of [60, 80, 100]) finger('pointermove', 12, cx + d, cy);
      await frame();
      await frame();
      const mid = { zoom: viewer.zoom(), bitmaps: drawnAt() };
      finger('pointerup', 12, cx + 100, cy);
      finger('pointerup', 11, cx - 50, cy);
      await frame();
      return { before, mid, after: viewer.zoom() };
    });
    assert.equal(result.mid.zoom, 1.5, 'one step to 150 / 100 of the finger distance');
    assert.equal(result.mid.bitmaps, result.before.bitmaps, 'no page redrawn during the pinch');
    assert.equal(result.after, 1.5);
    assert.equal(await $('#pdf-zoom-value').getText(), '150%');
    await waitUntil(
      () =>
        app.exec(() =>
          [...document.querySelectorAll('#pdf-scroll .pdf-page')].some(
            (p) => p.querySelector('canvas').width >= p.offsetWidth * 0.99 && p.offsetWidth > 900,
          ),
        ),
      { message: 'a page drawn again at 150 %' },
    );
    await app.run(async () => (await window.__mod('pdf/viewer.js')).setZoom(1));
  });

  test('the splitter and the collapsed panels survive reopening the project', async () => {
    const splitter = await $('#splitter');
    const before = await app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width);
    await actions()
      .move({ origin: splitter })
      .press()
      .move({ origin: splitter, x: 120, y: 0, duration: 150 })
      .release()
      .perform();
    let after = await app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width);
    // The pane's edge jumps to the pointer at the press (the middle of the 6 px line), then follows it.
    assert.ok(Math.abs(after - before - 120) <= 4, `pane ${before} → ${after}`);
    let ratio = await app.run(async () => (await window.__mod('main/state.js')).state.splitRatio);
    await waitUntil(
      () =>
        JSON.parse(fs.readFileSync(path.join(root, 'Biologia', 'project.json'), 'utf8')).project.splitRatio === ratio,
      { timeout: 5000, message: 'the ratio on disk' },
    );
    // Keys: Shift+→ moves by 0.1, ← by 0.02, Home back to half; saved once, after the last key.
    const ratioNow = () => app.run(async () => (await window.__mod('main/state.js')).state.splitRatio);
    await app.exec(() => document.getElementById('splitter').focus());
    await actions().keyDown(Key.SHIFT).sendKeys(Key.ARROW_RIGHT).keyUp(Key.SHIFT).perform();
    assert.ok(Math.abs((await ratioNow()) - (ratio + 0.1)) < 1e-9, 'Shift+→');
    await actions().sendKeys(Key.ARROW_LEFT).perform();
    assert.ok(Math.abs((await ratioNow()) - (ratio + 0.08)) < 1e-9, '←');
    await actions().sendKeys(Key.HOME).perform();
    assert.equal(await ratioNow(), 0.5);
    await waitUntil(
      () => JSON.parse(fs.readFileSync(path.join(root, 'Biologia', 'project.json'), 'utf8')).project.splitRatio === 0.5,
      { timeout: 5000, message: 'the keyed ratio on disk' },
    );
    // Back to the dragged ratio, for the restart below.
    await actions()
      .move({ origin: splitter })
      .press()
      .move({ origin: splitter, x: 120, y: 0, duration: 150 })
      .release()
      .perform();
    const dragged = await ratioNow();
    assert.ok(Math.abs(dragged - ratio) < 0.01, `dragged again to ${dragged}`);
    ratio = dragged;
    after = await app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width);
    await waitUntil(
      () =>
        JSON.parse(fs.readFileSync(path.join(root, 'Biologia', 'project.json'), 'utf8')).project.splitRatio === dragged,
      { timeout: 5000, message: 'the ratio on disk again' },
    );

    await $('#rail-toggle').click();
    assert.equal(await $('#rail-toggle').getAttribute('title'), 'Mostra documenti');
    // Collapsing the rail widens the contested width; the ratio is kept.
    const kept = await app.exec(() => {
      const body = document.getElementById('work-body').clientWidth;
      const usable =
        body - document.getElementById('rail').offsetWidth - document.getElementById('splitter').offsetWidth;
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
    const paneWidth = () => app.exec(() => document.getElementById('pdf-pane').getBoundingClientRect().width);
    await waitUntil(async () => Math.abs((await paneWidth()) - after) <= 2, {
      timeout: 3000,
      message: `the pane back at ${after} px`,
    }).catch(async (e) => {
      const seen = await app.run(async () => ({
        width: document.getElementById('pdf-pane').getBoundingClientRect().width,
        body: document.getElementById('work-body').clientWidth,
        rail: document.getElementById('rail').offsetWidth,
        ratio: (await window.__mod('main/state.js')).state.splitRatio,
        disk: (
          await (await window.__mod('store.js')).projects.get((await window.__mod('main/state.js')).state.current.id)
        ).splitRatio,
      }));
      throw new Error(`${e.message}: ${JSON.stringify(seen)} (ratio before ${ratio})`);
    });
    assert.equal(await app.run(async () => (await window.__mod('main/state.js')).state.splitRatio), ratio);
  });

  test('removing the open document asks first, then empties the pane', async () => {
    await waitUntil(async () => (await railNames()).length === 2, { message: 'the rail' });
    // The first document was reopened with the project.
    await waitUntil(() => app.exec(() => document.querySelector('#doc-list .doc-item.active') !== null), {
      message: 'an open document',
    });
    await app.exec(() => document.querySelector('#doc-list .doc-item.active .doc-remove').click());
    await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt[open]') !== null), {
      message: 'the confirmation',
    });
    assert.equal(
      await app.exec(() => document.querySelector('dialog.prompt .prompt-message').textContent),
      'Rimuovere "Dispensa" dal progetto?',
    );
    assert.equal(await app.exec(() => document.activeElement.textContent), 'Annulla');
    await $('dialog.prompt .btn.danger').click();
    await waitUntil(async () => (await railNames()).length === 1, { message: 'the rail without it' });
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), false);
    assert.equal(await app.exec(() => document.getElementById('pdf-scroll').hidden), true);
  });

  /** Creates a project through the page's store (with extra fields) and opens it. */
  const openNewProject = (name, fields = {}) =>
    app.run(
      async (projectName, extraFields) => {
        const store = await window.__mod('store.js');
        const { newProject } = await window.__mod('model.js');
        const project = Object.assign(newProject(projectName), extraFields);
        await store.projects.add(project);
        await (await window.__mod('main/screens.js')).openProject(project.id);
        return project.id;
      },
      name,
      fields,
    );

  test('an imported project waiting for "Dispensa" takes DISPENSA.pdf back under the waiting id', async () => {
    const waitingId = '5d1c7a56-3f0e-4a8b-9c2d-7e6f5a4b3c21';
    await openNewProject('Riagganciato', { pendingDocs: [{ id: waitingId, name: 'Dispensa', pageCount: 3 }] });
    const upper = path.join(path.dirname(files.lines), 'DISPENSA.pdf');
    fs.copyFileSync(files.lines, upper);
    const seen = (await toasts()).length;
    await $('#pdf-input').sendKeys(upper);
    await waitUntil(async () => (await toasts()).length >= seen + 2, { timeout: 20000, message: 'the toasts' });
    assert.deepEqual((await toasts()).slice(seen), [
      { text: '1 PDF importato', error: false },
      { text: 'Fonti riagganciate: 1 PDF ritrovato', error: false },
    ]);
    const disk = await waitUntil(
      () => {
        const data = JSON.parse(fs.readFileSync(path.join(root, 'Riagganciato', 'project.json'), 'utf8'));
        return data.documents.length === 1 && data;
      },
      { timeout: 5000, message: 'the document on disk' },
    );
    assert.equal(disk.documents[0].id, waitingId);
    assert.equal(disk.documents[0].name, 'DISPENSA');
    assert.deepEqual(disk.project.pendingDocs, []);
  });

  test('a PDF that cannot be stored says why; one that cannot be opened leaves the placeholder and says so', async () => {
    await openNewProject('Guasto');
    // A file where the pdf folder should be: the host cannot write the PDF.
    const folder = path.join(root, 'Guasto', 'pdf');
    fs.rmSync(folder, { recursive: true, force: true });
    fs.writeFileSync(folder, 'non una cartella');
    const seen = (await toasts()).length;
    await $('#pdf-input').sendKeys(files.lines);
    await waitUntil(async () => (await toasts()).length > seen, { timeout: 20000, message: 'the failure toast' });
    const [failure] = (await toasts()).slice(seen);
    assert.equal(failure.error, true);
    assert.match(failure.text, /^"Dispensa\.pdf": \S/);
    assert.doesNotMatch(failure.text, /non è un PDF leggibile/);
    assert.deepEqual(await railNames(), []);

    // A stored document whose bytes are not a PDF (damaged on disk, say): opening it fails politely.
    fs.rmSync(folder);
    await app.run(async () => {
      const store = await window.__mod('store.js');
      const { newDocument } = await window.__mod('model.js');
      const { state } = await window.__mod('main/state.js');
      await store.documents.put(newDocument(state.current.id, new File(['%PDF-1.4 rotto'], 'Rotto.pdf'), 1));
      await (await window.__mod('main/docs.js')).renderDocs();
    });
    const before = (await toasts()).length;
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Rotto"]]')).click();
    await waitUntil(async () => (await toasts()).length > before, { timeout: 15000, message: 'the open failure' });
    assert.deepEqual((await toasts()).slice(before), [{ text: 'Impossibile aprire "Rotto"', error: true }]);
    assert.equal(await app.exec(() => document.getElementById('pdf-placeholder').hidden), false);
    assert.equal(await app.exec(() => document.querySelector('#doc-list .doc-item.active')), null);
    assert.equal(await app.run(async () => (await window.__mod('pdf/viewer.js')).currentDocId()), null);
  });

  test('a document with pages of two sizes: page 1 comes at its own size, then the column at every page’s own, with elements only near the view', async () => {
    // 30 portrait pages, then 10 landscape ones.
    const pages = Array.from({ length: 40 }, (_, i) => ({
      size: i < 30 ? [300, 400] : [500, 300],
      lines: [{ x: 20, y: 40, text: `Pagina ${i + 1}` }],
    }));
    const result = await app.run(async (bytes) => {
      const viewer = await window.__mod('pdf/viewer.js');
      const docs = await window.__mod('main/docs.js');
      await docs.closeDoc();
      const scroll = document.getElementById('pdf-scroll');
      document.getElementById('pdf-placeholder').hidden = true;
      scroll.hidden = false;
      const scale = viewer.zoom();
      // The page elements the column holds, page 1's size and the scroll height, the first time
      // it holds page 1 and the first time it holds any other.
      const look = () => {
        const el = scroll.querySelector('.pdf-page[data-page="1"]');
        return {
          count: scroll.querySelectorAll('.pdf-page').length,
          page1: el && [el.offsetWidth, el.offsetHeight],
          scrollHeight: scroll.scrollHeight,
        };
      };
      let first = null;
      let rest = null;
      const seen = new MutationObserver(() => {
        if (!first && scroll.querySelector('.pdf-page')) first = look();
        if (!rest && scroll.querySelector('.pdf-page[data-page="2"]')) rest = look();
      });
      seen.observe(scroll, { childList: true, subtree: true });
      await viewer.openDoc({ id: 'lungo', blob: new Blob([bytes], { type: 'application/pdf' }) });
      seen.disconnect();
      // The last page, brought into view, has its element at its own size.
      viewer.scrollToPage(40);
      const last = viewer.pageElement(40);
      const out = {
        scale,
        first,
        rest,
        last: [last.offsetWidth, last.offsetHeight],
        pageSizes: [viewer.pageSize(1), viewer.pageSize(31)],
      };
      await docs.closeDoc();
      docs.showNoDoc();
      return out;
    }, makePdf({ pages }));
    const px = (w, h) => [Math.round(w * result.scale), Math.round(h * result.scale)];
    const column = 16 + 30 * (px(300, 400)[1] + 16) + 10 * (px(500, 300)[1] + 16);
    assert.deepEqual(result.first.page1, px(300, 400));
    // When the other pages come, the column is already laid out at every page's own size.
    assert.equal(result.rest.scrollHeight, column);
    assert.deepEqual(result.rest.page1, px(300, 400));
    assert.ok(result.rest.count < 40, `${result.rest.count} page elements`);
    assert.deepEqual(result.last, px(500, 300));
    assert.deepEqual(result.pageSizes, [
      { w: 300, h: 400 },
      { w: 500, h: 300 },
    ]);
  });
});

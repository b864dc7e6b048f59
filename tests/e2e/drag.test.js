// Passages dragged from the PDF onto the board in the real application, with real pointer input:
// select by dragging across the text layer, press inside the selection, drag it to the board.
// Then the dwell on a node, the double click back to the passage, and a removed source.
// One app for the whole file; each test goes on from the state the previous one left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { FIXTURES, startApp, tempDir, waitUntil, xOrigin, xdotool } from './harness.js';
import * as kit from './boardkit.js';
import { PASSAGE } from '../fixtures/make-pdfs.js';

const { By, Key, Origin } = webdriver;
const { sleep } = kit;

// Ghosts, the dragging state and dwell lights recorded from the moment of installing (the toasts
// are the board kit's).
const DRAG_WATCH = `
  if (window.__ghosts) return;
  window.__ghosts = [];
  window.__lit = [];
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes') {
        if (r.target.classList.contains('node') && r.target.classList.contains('dwell')) window.__lit.push(r.target.dataset.id);
        continue;
      }
      for (const n of r.addedNodes) {
        if (n.classList?.contains('drag-ghost')) {
          const s = getComputedStyle(n);
          window.__ghosts.push({ text: n.textContent, pointerEvents: s.pointerEvents, position: s.position,
            dragging: document.documentElement.classList.contains('dragging-note') });
        }
      }
    }
  }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });`;

describe('dragging passages from the PDF onto the board', () => {
  let app;
  let root;
  let inbox;
  let first; // the node of the first passage

  const actions = () => app.driver.actions({ async: true });
  const toasts = () => kit.toasts(app);
  const boardNodes = () =>
    app.run(async () => (await window.__mod('canvas/node.js')).allRecords().map((r) => JSON.parse(JSON.stringify(r))));
  const boardEdges = () =>
    app.run(async () => (await window.__mod('canvas/edge.js')).allRecords().map((e) => ({ from: e.from, to: e.to })));
  const selectionText = () => app.exec(() => document.getSelection().toString());

  /** Screen box of the text run of line `i` of page 2's passage. */
  const lineBox = (i) =>
    app.exec((n) => {
      const r = document.querySelectorAll('.pdf-page[data-page="2"] .pdf-text span')[n].getBoundingClientRect();
      return {
        left: r.left,
        top: r.top,
        right: r.right,
        bottom: r.bottom,
        x: Math.round((r.left + r.right) / 2),
        y: Math.round((r.top + r.bottom) / 2),
      };
    }, i);

  /** Selects line `i` of the passage by dragging across it, as a user does. */
  async function selectLine(i) {
    const box = await lineBox(i);
    const y = box.y;
    await actions()
      .move({ x: Math.round(box.left + 1), y, origin: Origin.VIEWPORT })
      .press()
      .move({ x: box.x, y, origin: Origin.VIEWPORT, duration: 100 })
      .move({ x: Math.round(box.right - 1), y, origin: Origin.VIEWPORT, duration: 100 })
      .release()
      .perform();
    assert.equal((await selectionText()).trim(), PASSAGE[i].text);
    return box;
  }

  /** Presses inside the selection at `from` and drags to `to` in steps, holding `hold` ms there. */
  async function dragPassage(from, to, { hold = 0 } = {}) {
    let chain = actions().move({ x: from.x, y: from.y, origin: Origin.VIEWPORT }).press();
    for (const f of [0.05, 0.3, 0.6, 0.9, 1]) {
      chain = chain.move({
        x: Math.round(from.x + (to.x - from.x) * f),
        y: Math.round(from.y + (to.y - from.y) * f),
        origin: Origin.VIEWPORT,
        duration: 60,
      });
    }
    if (hold) chain = chain.pause(hold).move({ x: to.x + 2, y: to.y + 1, origin: Origin.VIEWPORT, duration: 20 });
    await chain.release().perform();
  }

  /** A point on the board at a fraction of its box. */
  const boardPoint = (fx, fy) => kit.boardSpot(app, fx, fy);
  const nodeCentre = (id) => kit.centre(app, id);

  before(async () => {
    root = tempDir('tramelot-e2e-drag-');
    inbox = tempDir('tramelot-e2e-drag-files-');
    const file = path.join(inbox, 'Dispensa.pdf');
    fs.copyFileSync(path.join(FIXTURES, 'lines.pdf'), file);
    app = await startApp();
    await kit.prepare(app);
    await app.exec(DRAG_WATCH);
    await kit.openNewProject(app, root, 'Biologia');
    await app.driver.findElement(By.css('#pdf-input')).sendKeys(file);
    await waitUntil(async () => (await toasts()).length >= 1, { timeout: 20000, message: 'the import' });
    await app.driver.findElement(By.xpath('//li[contains(@class,"doc-item")][.//span[.="Dispensa"]]')).click();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-page[data-page="1"] canvas')?.width > 0), {
      timeout: 15000,
      message: 'page 1 drawn',
    });
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToRect(2, { x: 72, y: 100, w: 100, h: 50 }));
    await waitUntil(
      () => app.exec(() => document.querySelectorAll('.pdf-page[data-page="2"] .pdf-text span').length >= 3),
      {
        timeout: 15000,
        message: 'the text layer of page 2',
      },
    );
  });

  after(async () => {
    await app?.close();
    for (const dir of [root, inbox]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a selected passage dragged onto the board becomes a node with its text, the gold border and its SourceRef', async () => {
    const line = await selectLine(0);
    const from = { x: line.x, y: line.y };

    // Released over the PDF pane again: nothing is made and the selection stays.
    await dragPassage(from, { x: from.x, y: from.y + 60 });
    assert.deepEqual(await boardNodes(), []);
    assert.equal((await selectionText()).trim(), PASSAGE[0].text, 'the selection survives a cancelled drag');
    assert.equal(await app.exec(() => document.querySelector('.drag-ghost')), null, 'the ghost is gone');

    // 4 px of movement is a click, not a drag.
    await actions()
      .move({ x: from.x, y: from.y, origin: Origin.VIEWPORT })
      .press()
      .move({ x: from.x + 4, y: from.y, origin: Origin.VIEWPORT, duration: 50 })
      .release()
      .perform();
    assert.deepEqual(await boardNodes(), []);

    const drop = await boardPoint(0.5, 0.5);
    const world = await app.run(async (p) => (await window.__mod('canvas/board.js')).toWorld(p.x, p.y), drop);
    await dragPassage(from, drop);
    const nodes = await waitUntil(
      async () => {
        const list = await boardNodes();
        return list.length === 1 && list;
      },
      { message: 'the new node' },
    );
    first = nodes[0];
    assert.equal(first.text, PASSAGE[0].text);
    const docId = await app.run(async () => (await window.__mod('pdf/viewer.js')).currentDocId());
    assert.equal(first.source.docId, docId);
    assert.equal(first.source.page, 2);
    assert.equal(first.source.text, PASSAGE[0].text);
    assert.equal(first.source.rects.length, 1);
    const r = first.source.rects[0];
    assert.ok(
      Math.abs(r.x - PASSAGE[0].x) < 3 && r.y < PASSAGE[0].y && r.y + r.h > PASSAGE[0].y - 4,
      JSON.stringify(r),
    );
    // Centred on the drop point, 60 high.
    assert.ok(
      Math.abs(first.x + first.w / 2 - world.x) < 1 && Math.abs(first.y + 30 - world.y) < 1,
      JSON.stringify([first, world]),
    );
    // The gold border of a passage, drawn.
    assert.equal(first.style.borderColor, 'rgba(200,169,110,.55)');
    const border = await app.exec(
      (id) => getComputedStyle(document.querySelector(`.node[data-id="${id}"]`)).borderTopColor,
      first.id,
    );
    assert.equal(border.replace(/\s/g, ''), 'rgba(200,169,110,0.55)');
    // The ghost said what was dragged, above the page and out of the pointer's way, with the window
    // in its dragging state; all of it gone after the drop, the selection too.
    const ghosts = await app.exec(() => window.__ghosts);
    assert.deepEqual(ghosts.at(-1), {
      text: PASSAGE[0].text,
      pointerEvents: 'none',
      position: 'fixed',
      dragging: true,
    });
    assert.equal(
      await app.exec(
        () =>
          document.querySelector('.drag-ghost') === null &&
          !document.documentElement.classList.contains('dragging-note'),
      ),
      true,
    );
    assert.equal(await selectionText(), '');
  });

  test('a second passage held 600 ms over the node lands beside it, connected from it, as one undo step', async () => {
    const line = await selectLine(2);
    await app.exec(() => (window.__lit = []));
    await dragPassage({ x: line.x, y: line.y }, await nodeCentre(first.id), { hold: 900 });
    const nodes = await waitUntil(
      async () => {
        const list = await boardNodes();
        return list.length === 2 && list;
      },
      { message: 'the second node' },
    );
    const second = nodes.find((n) => n.id !== first.id);
    assert.equal(second.text, PASSAGE[2].text);
    assert.equal(second.source.page, 2);
    assert.deepEqual(await app.exec(() => window.__lit), [first.id], 'the first node lit up');
    assert.equal(await app.exec(() => document.querySelectorAll('.node.dwell').length), 0, 'and went out');
    await waitUntil(async () => (await boardEdges()).length === 1, { message: 'the edge' });
    assert.deepEqual(await boardEdges(), [{ from: first.id, to: second.id }]);
    const overlap = !(
      second.x >= first.x + first.w ||
      second.x + second.w <= first.x ||
      second.y >= first.y + first.h ||
      second.y + second.h <= first.y
    );
    assert.equal(overlap, false, 'placed beside, not on top');

    // One undo step takes back both the node and its edge; redo brings both.
    await sleep(400);
    const empty = await boardPoint(0.92, 0.92);
    await actions().move({ x: empty.x, y: empty.y, origin: Origin.VIEWPORT }).click().perform();
    await actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await waitUntil(async () => (await boardNodes()).length === 1, { message: 'the undo' });
    assert.deepEqual(await boardEdges(), []);
    await actions().keyDown(Key.CONTROL).sendKeys('y').keyUp(Key.CONTROL).perform();
    await waitUntil(async () => (await boardNodes()).length === 2 && (await boardEdges()).length === 1, {
      message: 'the redo',
    });
  });

  test('Space held as the pan key while a passage is dragged out to the board never pages the PDF down', async () => {
    const line = await selectLine(1);
    const scrollTop = () => app.exec(() => document.getElementById('pdf-scroll').scrollTop);
    const before = await scrollTop();
    const count = (await boardNodes()).length;
    // A real held key, for its auto-repeats (X starts them after about 0.6 s), which come once the
    // pointer has left the pane: WebDriver's keys do not repeat.
    const o = await xOrigin(app);
    const X = (p) => [Math.round(o.x + p.x), Math.round(o.y + p.y)];
    const drop = await boardPoint(0.8, 0.8);
    xdotool(
      app,
      'mousemove',
      ...X(line),
      'keydown',
      'space',
      'sleep',
      0.15,
      'mousedown',
      1,
      'sleep',
      0.1,
      'mousemove',
      ...X({ x: line.x + 20, y: line.y }),
      'sleep',
      0.1,
      'mousemove',
      ...X({ x: (line.x + drop.x) / 2, y: drop.y }),
      'sleep',
      0.1,
      'mousemove',
      ...X(drop),
      'sleep',
      0.8,
      'mouseup',
      1,
      'sleep',
      0.15,
      'keyup',
      'space',
    );
    const nodes = await waitUntil(
      async () => {
        const list = await boardNodes();
        return list.length === count + 1 && list;
      },
      { message: 'the dropped passage' },
    );
    assert.ok(
      nodes.some((n) => n.text === PASSAGE[1].text),
      'the press in the selection dragged it, Space or not',
    );
    await app.nextFrame();
    assert.equal(await scrollTop(), before, 'the PDF stayed where it was');
  });

  test('double-clicking the node brings its passage into view and flashes it', async () => {
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToPage(3));
    const away = await app.exec(() => document.getElementById('pdf-scroll').scrollTop);
    const at = await nodeCentre(first.id);
    await actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).doubleClick().perform();
    await waitUntil(
      () => app.exec(() => document.querySelectorAll('.pdf-page[data-page="2"] .pdf-highlight-box').length === 1),
      {
        message: 'the flash on page 2',
      },
    );
    const seen = await app.exec(() => {
      const box = document.querySelector('.pdf-highlight-box').getBoundingClientRect();
      const pane = document.getElementById('pdf-scroll').getBoundingClientRect();
      return {
        top: box.top,
        bottom: box.bottom,
        paneTop: pane.top,
        paneBottom: pane.bottom,
        scrollTop: document.getElementById('pdf-scroll').scrollTop,
      };
    });
    assert.notEqual(seen.scrollTop, away, 'the pane scrolled');
    assert.ok(seen.top > seen.paneTop && seen.bottom < seen.paneBottom, JSON.stringify(seen));
    // It goes out by itself.
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-highlight') === null), {
      timeout: 4000,
      message: 'the flash to end',
    });

    // With the PDF panel collapsed, the double click brings the panel back with the passage in it.
    await app.run(async () => (await window.__mod('pdf/viewer.js')).scrollToPage(3));
    await app.driver.findElement(By.css('#pdf-toggle')).click();
    assert.equal(await app.exec(() => document.getElementById('pdf-pane').offsetWidth), 0);
    const moved = await nodeCentre(first.id);
    await actions().move({ x: moved.x, y: moved.y, origin: Origin.VIEWPORT }).doubleClick().perform();
    await waitUntil(() => app.exec(() => document.querySelector('.pdf-highlight-box') !== null), {
      message: 'the flash with the panel collapsed',
    });
    const back = await app.exec(() => {
      const box = document.querySelector('.pdf-highlight-box').getBoundingClientRect();
      const pane = document.getElementById('pdf-scroll').getBoundingClientRect();
      return {
        collapsed: document.getElementById('work-body').classList.contains('pdf-collapsed'),
        title: document.getElementById('pdf-toggle').title,
        inView: box.top > pane.top && box.bottom < pane.bottom,
      };
    });
    assert.deepEqual(back, { collapsed: false, title: 'Nascondi PDF', inView: true });
    assert.deepEqual(
      (await toasts()).filter((t) => t.error),
      [],
    );
  });

  test('once the PDF is removed, the node\'s double click says "La fonte non è più nel progetto"', async () => {
    await app.exec(() => document.querySelector('#doc-list .doc-item.active .doc-remove').click());
    await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt[open]') !== null), {
      message: 'the confirmation',
    });
    await app.driver.findElement(By.css('dialog.prompt .btn.danger')).click();
    await waitUntil(() => app.exec(() => document.querySelectorAll('#doc-list .doc-item').length === 0), {
      message: 'the rail without it',
    });
    const at = await nodeCentre(first.id);
    await actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).doubleClick().perform();
    await waitUntil(async () => (await toasts()).some((t) => t.error), { message: 'the toast' });
    assert.deepEqual(
      (await toasts()).filter((t) => t.error),
      [{ text: 'La fonte non è più nel progetto', error: true }],
    );
    assert.equal((await boardNodes()).find((n) => n.id === first.id).text, PASSAGE[0].text, 'the note keeps its text');
  });
});

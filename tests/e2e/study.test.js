// Study mode on the real application, driven with real keys and pointer input: a walk over a
// board of two chains with the texts covered, the grades kept in the project file, a board
// given back exactly as it was, the next day's due nodes, and the review marks.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { By, Key } = webdriver;
const SHOTS = process.env.TRAMELOT_SHOTS ?? null;
const DAY = 24 * 60 * 60 * 1000;

describe('study mode', () => {
  let app;
  let root;

  const press = (...keys) => {
    let chain = app.driver.actions();
    const mods = keys.slice(0, -1);
    for (const m of mods) chain = chain.keyDown(m);
    chain = chain.sendKeys(keys.at(-1));
    for (const m of mods.reverse()) chain = chain.keyUp(m);
    return chain.perform();
  };

  /** What the board shows: covered ids, the current one, the selection, the view, texts, label. */
  const board = () =>
    app.run(async () => {
      const nodeView = await window.__mod('canvas/node.js');
      const nodeMarks = await window.__mod('canvas/nodemarks.js');
      const viewport = await window.__mod('canvas/board.js');
      const views = [...document.querySelectorAll('#board-nodes .node')];
      const label = document.getElementById('review-progress');
      return {
        covered: views.filter((v) => v.classList.contains('covered')).map((v) => v.dataset.id),
        hidden: views
          .filter((v) => getComputedStyle(v.querySelector('.node-text')).visibility === 'hidden')
          .map((v) => v.dataset.id),
        current: views.filter((v) => v.classList.contains('study-current')).map((v) => v.dataset.id),
        selected: nodeMarks.selectedIds().sort(),
        view: viewport.getViewport(),
        texts: nodeView.allRecords().map((r) => r.text),
        xs: nodeView.allRecords().map((r) => r.x),
        label: label.hidden ? null : label.textContent,
      };
    });
  const waitFor = (check, message) =>
    waitUntil(
      async () => {
        const b = await board();
        return check(b) ? b : null;
      },
      { message },
    );

  async function shots(name) {
    if (!SHOTS) return;
    for (const theme of ['dark', 'light']) {
      await app.exec((t) => (document.documentElement.dataset.theme = t), theme);
      await app.screenshot(path.join(SHOTS, `${name}-${theme}.png`));
    }
    await app.exec(() => (document.documentElement.dataset.theme = 'dark'));
  }

  /** The scope popover's entries: label, count, enabled, focused. */
  const popover = () =>
    waitUntil(
      () =>
        app.exec(() => {
          const panel = document.querySelector('.review-pick');
          if (!panel) return null;
          return [...panel.querySelectorAll('button')].map((b) => ({
            label: b.firstChild.textContent,
            count: b.lastChild.textContent,
            enabled: !b.disabled,
            focused: document.activeElement === b,
          }));
        }),
      { message: 'the scope popover' },
    );

  before(async () => {
    root = tempDir('tramelot-e2e-study-');
    app = await startApp();
    await kit.prepare(app, root);
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  // Two chains: a1 → a2 → a3 on the left (the upper head), b1 → b2 → b3 on the right; the file
  // lists them mixed, so the order can only come from the edges and the heads.
  const ids = ['a1', 'a2', 'a3', 'b1', 'b2', 'b3'];
  const nodes = [
    kit.nodeRecord('b2', 420, 180, { text: 'Secondo B' }),
    kit.nodeRecord('a3', 0, 360, { text: 'Terzo A' }),
    kit.nodeRecord('a1', 0, 0, { text: 'Primo A' }),
    kit.nodeRecord('b3', 420, 360, { text: 'Terzo B' }),
    kit.nodeRecord('a2', 0, 180, { text: 'Secondo A' }),
    kit.nodeRecord('b1', 420, 20, { text: 'Primo B' }),
  ];
  const edges = [
    kit.edgeRecord('e4', 'b2', 'b3'),
    kit.edgeRecord('e1', 'a1', 'a2'),
    kit.edgeRecord('e3', 'b1', 'b2'),
    kit.edgeRecord('e2', 'a2', 'a3'),
  ];

  test('a walk covers every text, follows the edges, grades with 1 and 2, and Esc gives the board back; the next day offers only what was to review', async () => {
    const { dir } = await kit.openBoard(app, root, { nodes, edges, viewport: { panX: 40, panY: 30, zoom: 0.9 } });
    const texts = (await board()).texts;

    // An edit before the walk, so that Ctrl+Z after it has something to undo.
    await kit.drag(app, await kit.centre(app, 'b3'), 60, 0);
    const moved = await waitFor((b) => b.xs[3] !== 420, 'b3 moved');
    await kit.sleep(400); // its undo point is taken
    await app.exec(() => document.activeElement?.blur());

    await press(Key.CONTROL, 'a');
    const start = await waitFor((b) => b.selected.length === 6, 'all selected');
    await press(Key.CONTROL, 'c'); // for a paste that must not land during the walk
    await press(Key.CONTROL, 'r');
    assert.deepEqual(await popover(), [
      { label: 'Tutto', count: '6', enabled: true, focused: true },
      { label: 'Solo da ripassare oggi', count: '0', enabled: false, focused: false },
    ]);
    await press(Key.ENTER);

    let b = await waitFor((b) => b.current.length === 1, 'the walk');
    assert.deepEqual(b.covered.sort(), ids);
    assert.deepEqual(b.hidden.sort(), ids, 'every text hidden');
    assert.deepEqual(b.current, ['a1']);
    assert.deepEqual(b.selected, []);
    assert.equal(b.label, '1 / 6 · 0 sapute');
    // Centred on the current node.
    const centred = () =>
      app.exec(() => {
        const n = document.querySelector('.node.study-current').getBoundingClientRect();
        const v = document.getElementById('board').getBoundingClientRect();
        const d = Math.hypot(
          n.left + n.width / 2 - (v.left + v.width / 2),
          n.top + n.height / 2 - (v.top + v.height / 2),
        );
        return d < 2 ? true : null;
      });
    await waitUntil(centred, { message: 'the current node centred' });
    await shots('study-walk');

    // Read-only: a drag on a node moves nothing, Delete deletes and Ctrl+V pastes nothing, 1 before
    // revealing grades nothing.
    await kit.drag(app, await kit.centre(app, 'a2'), 80, 40);
    await press(Key.DELETE);
    await press(Key.CONTROL, 'v');
    await press('1');
    b = await board();
    assert.deepEqual(b.xs, moved.xs);
    assert.equal(b.texts.length, 6);
    assert.deepEqual(b.current, ['a1']);

    const order = [];
    const step = async (reveal, key) => {
      const before = await board();
      order.push(before.current[0]);
      if (reveal === 'click') {
        const spot = await kit.boardSpot(app, 0.5, 0.2);
        await app.driver.actions().move({ x: spot.x, y: spot.y, origin: 'viewport' }).press().release().perform();
      } else await press(Key.SPACE);
      await waitFor((b) => !b.covered.includes(before.current[0]), 'revealed');
      if (key) await press(key);
    };
    await step('space', null);
    b = await board();
    assert.deepEqual(b.hidden.sort(), ['a2', 'a3', 'b1', 'b2', 'b3']);
    await shots('study-revealed');
    await press('1'); // a1 known
    await waitFor((b) => b.current[0] === 'a2' && b.label === '2 / 6 · 1 sapute', 'on a2');
    await step('space', '1'); // a2 known… then taken back
    await waitFor((b) => b.current[0] === 'a3', 'on a3');
    await press(Key.BACK_SPACE);
    b = await waitFor((b) => b.current[0] === 'a2', 'back on a2');
    assert.ok(b.covered.includes('a2'), 'covered again');
    order.pop();
    await step('space', '2'); // a2 to review
    await waitFor((b) => b.current[0] === 'a3', 'on a3 again');
    await step('click', '1'); // a3 known
    await waitFor((b) => b.current[0] === 'b1', 'on b1');
    await step('space', '2'); // b1 to review
    b = await waitFor((b) => b.current[0] === 'b2', 'on b2');
    assert.deepEqual(order, ['a1', 'a2', 'a3', 'b1']);
    assert.equal(b.label, '5 / 6 · 2 sapute');

    await press(Key.ESCAPE);
    b = await waitFor((b) => b.label === null, 'the walk left');
    assert.deepEqual(b.covered, []);
    assert.deepEqual(b.hidden, []);
    assert.deepEqual(b.current, []);
    assert.deepEqual(b.selected, start.selected);
    assert.deepEqual(b.view, start.view);
    assert.deepEqual(b.texts, texts);

    const boxes = (data) => Object.fromEntries(data.nodes.filter((n) => n.review).map((n) => [n.id, n.review.box]));
    const file = await kit.onDisk(dir, (d) => Object.keys(boxes(d)).length === 4, 'the reviews saved');
    assert.deepEqual(boxes(file), { a1: 2, a2: 1, a3: 2, b1: 1 });
    for (const n of file.nodes) assert.equal(n.text, texts[nodes.findIndex((m) => m.id === n.id)]);
    assert.deepEqual(file.project.viewport, { panX: 40, panY: 30, zoom: 0.9 });
    const reviews = Object.fromEntries(file.nodes.map((n) => [n.id, n.review]));

    // Ctrl+Z after leaving undoes the move and nothing of the review.
    await press(Key.CONTROL, 'z');
    await waitFor((b) => b.xs[3] === 420, 'the move undone');
    const afterUndo = await kit.onDisk(dir, (d) => d.nodes.find((n) => n.id === 'b3').x === 420, 'undo saved');
    assert.deepEqual(Object.fromEntries(afterUndo.nodes.map((n) => [n.id, n.review])), reviews);
    assert.equal(await app.exec(() => document.getElementById('btn-redo').disabled), false);

    // The next day: only the two nodes graded "Da rivedere" are due.
    await app.exec((day) => {
      const base = Date.now();
      window.tramelotTestClock = () => base + day;
    }, DAY);
    await app.run(async () => (await window.__mod('canvas/nodemarks.js')).clearSelected());
    await press(Key.CONTROL, 'r');
    assert.deepEqual(await popover(), [
      { label: 'Tutto', count: '6', enabled: true, focused: false },
      { label: 'Solo da ripassare oggi', count: '2', enabled: true, focused: true },
    ]);
    await press(Key.ENTER);
    b = await waitFor((b) => b.current.length === 1, 'the walk of the due nodes');
    assert.deepEqual(b.covered.sort(), ['a2', 'b1']);
    // No edge joins them: by position, b1 (higher up) first.
    assert.deepEqual(b.current, ['b1']);
    assert.equal(b.label, '1 / 2 · 0 sapute');
    await press(Key.ESCAPE);
    await waitFor((b) => b.label === null, 'left');
  });

  test('the review marks show each graded node’s box, and the home screen ends a walk', async () => {
    const graded = (box) => ({ box, due: Date.now() + DAY, last: Date.now() });
    const marked = [
      kit.nodeRecord('m1', 0, 0, { text: 'Uno', review: graded(1) }),
      kit.nodeRecord('m2', 300, 0, { text: 'Due', review: graded(3) }),
      kit.nodeRecord('m3', 600, 0, { text: 'Tre', review: graded(5) }),
      kit.nodeRecord('m4', 0, 200, { text: 'Mai', review: { box: 9, due: 'domani' } }),
    ];
    const { id, dir } = await kit.openBoard(app, root, { nodes: marked });
    const marks = () =>
      app.exec(() =>
        [...document.querySelectorAll('#board-nodes .node')]
          .map((v) => [v.dataset.id, [...v.classList].find((c) => c.startsWith('review-box-')) ?? null])
          .sort(),
      );
    assert.deepEqual(await marks(), [
      ['m1', null],
      ['m2', null],
      ['m3', null],
      ['m4', null],
    ]);
    await kit.menuEntry(app, await kit.boardSpot(app, 0.8, 0.85), 'Mostra ripasso');
    assert.deepEqual(await marks(), [
      ['m1', 'review-box-1'],
      ['m2', 'review-box-3'],
      ['m3', 'review-box-5'],
      ['m4', null],
    ]);
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.reviewMarks')), 'true');
    await shots('study-marks');

    // A walk left by the home screen: the board opens again as it was, marks included.
    await app.driver.findElement(By.id('btn-review')).click();
    await popover();
    await press(Key.ENTER);
    await waitFor((b) => b.current[0] === 'm1', 'the walk');
    // A node taken off the board meanwhile (another window, say) is skipped.
    await app.run(async () => (await window.__mod('canvas/node.js')).removeNode('m2'));
    await press(Key.SPACE);
    await press('1');
    await waitFor((b) => b.current[0] === 'm3' && b.label === '3 / 4 · 1 sapute', 'm2 skipped');
    await app.driver.findElement(By.id('logo-home')).click();
    await waitUntil(() => app.exec(() => !document.getElementById('home').hidden), { message: 'home' });
    assert.equal(await app.exec(() => document.querySelectorAll('.node.covered, .review-grade').length), 0);
    await kit.openProject(app, id, { nodes: 4 });
    await kit.onDisk(dir, (d) => d.nodes.find((n) => n.id === 'm1').review.box === 2, 'm1 graded');
    const b = await board();
    assert.deepEqual(b.covered, []);
    assert.equal(b.label, null);
    assert.deepEqual(b.view, { panX: 0, panY: 0, zoom: 1 });
    assert.equal((await marks()).filter(([, m]) => m).length, 3);
    // The unusable member is kept as it is.
    assert.deepEqual(kit.readProject(dir).nodes.find((n) => n.id === 'm4').review, { box: 9, due: 'domani' });
    await kit.menuEntry(app, await kit.boardSpot(app, 0.8, 0.85), 'Mostra ripasso');
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.reviewMarks')), 'false');
  });
  test('a window closed during a walk keeps the grades given and the view the walk started from', async () => {
    const viewport = { panX: 10, panY: 20, zoom: 1.1 };
    const far = [
      kit.nodeRecord('f1', 2000, 1500, { text: 'Lontano' }),
      kit.nodeRecord('f2', 2600, 1500, { text: 'Più lontano' }),
    ];
    const { dir } = await kit.openBoard(app, root, { nodes: far, viewport });
    await press(Key.CONTROL, 'r');
    await popover();
    await press(Key.ENTER);
    await waitFor((b) => b.current[0] === 'f1', 'the walk');
    await press(Key.SPACE);
    await press('1');
    await waitFor((b) => b.current[0] === 'f2', 'on f2');
    await app.close();
    const data = kit.readProject(dir);
    assert.deepEqual(data.project.viewport, viewport);
    assert.equal(data.nodes.find((n) => n.id === 'f1').review.box, 2);
    assert.equal(data.nodes.find((n) => n.id === 'f2').review, undefined);
    app = await startApp();
    await kit.prepare(app, root);
  });
});

// Node views and their gestures in the real application, driven by real input: WebDriver pointer
// and key actions. Two gaps of WebKitWebDriver go through real X input on the test's own display
// instead: a secondary click arrives as a primary one (xClick), and a press made while Shift is
// held arrives without Shift (the kit's shiftClick). The node layer is re-initialised with
// hooks that record what they are told, so each test checks exactly what a gesture reports;
// the nodes are put on the board directly, without the store.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { BINARY, startApp, tempDir, waitUntil, xClick } from './harness.js';
import { nodeRecord, openProject, prepare, shiftClick, sleep, writeProject } from './boardkit.js';

const { Key } = webdriver;

const PROJECT = '00000000-0000-4000-8000-0000000000a1';

/** A node record as the program writes it, with its own style copy. */
const note = (id, x, y, extra = {}) => ({ ...nodeRecord(id, x, y, extra), projectId: PROJECT });

// Re-wires the node layer with recording hooks. `window.__siblings[id]` lists the ids that move
// with a pressed node; `window.__selectMode` answers isSelectMode.
async function wireRecorder(app) {
  await app.run(async () => {
    const nodes = await import(new URL('app/canvas/node.js', location.href).href);
    window.__nodes = nodes;
    window.__marks = await import(new URL('app/canvas/nodemarks.js', location.href).href);
    window.__calls = [];
    window.__siblings = {};
    window.__selectMode = false;
    const log =
      (name) =>
      (record, ...rest) =>
        window.__calls.push([name, record?.id ?? null, ...rest.map((r) => (r && typeof r === 'object' ? r.id : r))]);
    nodes.initNodes(document.getElementById('board-nodes'), {
      onChange: log('change'),
      onMove: log('move'),
      onOpenSource: log('source'),
      onContextMenu: log('menu'),
      onDropOnNode: log('drop'),
      getGroupSiblings: (id) => (window.__siblings[id] ?? []).map((s) => nodes.getRecord(s)).filter(Boolean),
      isSelectMode: () => window.__selectMode,
    });
  });
}

describe('nodes', () => {
  let app;
  let root;

  const actions = () => app.driver.actions({ async: true });
  const calls = (name) => app.exec((n) => window.__calls.filter((c) => !n || c[0] === n), name ?? null);
  const editingId = () => app.exec(() => window.__nodes.editingId());
  const record = (id) => app.exec((id) => JSON.parse(JSON.stringify(window.__nodes.getRecord(id))), id);

  /** Puts records on an empty board at zoom 1 and clears what the hooks recorded. */
  async function place(records, viewport = { panX: 0, panY: 0, zoom: 1 }) {
    await app.run(
      async (records, viewport) => {
        const board = await import(new URL('app/canvas/board.js', location.href).href);
        window.__nodes.commitEdit();
        window.__nodes.clearNodes();
        board.setViewport(viewport);
        window.__nodes.addNodes(records);
        window.__siblings = {};
        window.__selectMode = false;
      },
      records,
      viewport,
    );
    await app.nextFrame();
    await app.exec(() => (window.__calls = []));
  }

  /** Screen point of a node's view: its centre, or (fx, fy) as fractions of its box. */
  const at = (id, fx = 0.5, fy = 0.5) =>
    app.exec(
      (id, fx, fy) => {
        const r = document.querySelector(`#board-nodes .node[data-id="${id}"]`).getBoundingClientRect();
        return { x: Math.round(r.left + r.width * fx), y: Math.round(r.top + r.height * fy) };
      },
      id,
      fx,
      fy,
    );

  /** Press at a point, move by (dx, dy) in `steps`, hold `hold` ms, release. */
  async function drag(from, dx, dy, { steps = 2, hold = 0 } = {}) {
    let chain = actions().move({ x: from.x, y: from.y, origin: 'viewport' }).press();
    for (let i = 1; i <= steps; i++) {
      chain = chain.move({
        x: from.x + Math.round((dx * i) / steps),
        y: from.y + Math.round((dy * i) / steps),
        origin: 'viewport',
        duration: 20,
      });
    }
    if (hold) chain = chain.pause(hold);
    await chain.release().perform();
  }

  const click = (p) => drag(p, 0, 0, { steps: 0 });

  /** The centre of a node's resize grip. */
  const gripOf = (id) =>
    app.exec((id) => {
      const r = document.querySelector(`.node[data-id="${id}"] .node-grip`).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, id);

  before(async () => {
    root = tempDir('tramelot-e2e-nodes-');
    writeProject(root, { id: PROJECT, name: 'Nodi' });
    app = await startApp();
    await prepare(app, root);
    await openProject(app, PROJECT);
    await waitUntil(() => app.exec(() => !document.getElementById('work').hidden), { message: 'the work screen' });
    await wireRecorder(app);
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  beforeEach(async () => {
    await app.exec(() => document.activeElement?.blur());
  });

  test('a click opens the editor 250 ms later with the caret at the clicked character; typed markup stays text', async () => {
    await place([note('a', 100, 100, { text: 'abcdefghij' })]);
    // The point between "e" and "f".
    const p = await app.exec(() => {
      const t = document.querySelector('.node[data-id="a"] .node-text').firstChild;
      const r = document.createRange();
      r.setStart(t, 5);
      r.setEnd(t, 6);
      const box = r.getBoundingClientRect();
      return { x: Math.round(box.left + 1), y: Math.round(box.top + box.height / 2) };
    });
    await click(p);
    assert.equal(await editingId(), null, 'not before the click delay');
    await waitUntil(async () => (await editingId()) === 'a', { message: 'the editor' });
    await actions().sendKeys('<b>X</b>').perform();
    await actions().sendKeys(Key.ENTER).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the commit' });

    const r = await record('a');
    assert.equal(r.text, 'abcde<b>X</b>fghij');
    const shown = await app.exec(() => {
      const f = document.querySelector('.node[data-id="a"] .node-text');
      return { text: f.textContent, elements: f.children.length, editable: f.isContentEditable };
    });
    assert.deepEqual(shown, { text: 'abcde<b>X</b>fghij', elements: 0, editable: false });
    assert.deepEqual(await calls('change'), [['change', 'a']]);
  });

  test('editing keys: Esc keeps the typing, Shift+Enter breaks the line, Ctrl+B twice still reports, nothing changed reports nothing', async () => {
    await place([note('a', 100, 100, { text: 'uno' }), note('b', 400, 100, { text: 'due' })]);
    const edit = async (id) => {
      await app.exec((id) => window.__nodes.startEdit(window.__nodes.getRecord(id)), id);
      await waitUntil(async () => (await editingId()) === id, { message: `editing ${id}` });
    };

    await edit('a');
    await actions()
      .sendKeys(' e')
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ENTER)
      .keyUp(Key.SHIFT)
      .sendKeys('tre')
      .sendKeys(Key.ESCAPE)
      .perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'Esc to commit' });
    assert.equal((await record('a')).text, 'uno e\ntre');
    assert.deepEqual(await calls('change'), [['change', 'a']]);

    await app.exec(() => (window.__calls = []));
    await edit('b');
    await actions().sendKeys(Key.ENTER).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the commit' });
    assert.deepEqual(await calls('change'), [], 'an editing that changed nothing reports nothing');

    await edit('b');
    await actions().keyDown(Key.CONTROL).sendKeys('b').sendKeys('b').keyUp(Key.CONTROL).perform();
    assert.equal((await record('b')).style.bold, false);
    await actions().sendKeys(Key.ENTER).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the commit' });
    assert.deepEqual(await calls('change'), [['change', 'b']], 'Ctrl+B twice is still a touched style');

    // Ctrl+I shows at once; a board shortcut key typed while editing stays in the text.
    await app.exec(() => (window.__calls = []));
    await edit('b');
    await actions().keyDown(Key.CONTROL).sendKeys('i').keyUp(Key.CONTROL).sendKeys('v').perform();
    const look = await app.exec(() => getComputedStyle(document.querySelector('.node[data-id="b"]')).fontStyle);
    assert.equal(look, 'italic');
    assert.equal(await app.exec(() => document.getElementById('board').dataset.mode), 'edit');
    await actions().sendKeys(Key.ENTER).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the commit' });
    const b = await record('b');
    assert.deepEqual([b.text, b.style.italic], ['duev', true]);
  });

  test('Ctrl+Shift+8 and 7 put a list on the selected lines and take it off again; the commit renumbers', async () => {
    await place([note('a', 100, 100, { text: 'alfa\nbeta\ngamma' })]);
    await app.exec(() => window.__nodes.startEdit(window.__nodes.getRecord('a')));
    await waitUntil(async () => (await editingId()) === 'a', { message: 'the editor' });
    const field = () => app.exec(() => document.querySelector('.node[data-id="a"] .node-text').textContent);
    // Select from inside line 1 to inside line 2 (0-based), then bullets.
    await app.exec(() => {
      const t = document.querySelector('.node[data-id="a"] .node-text').firstChild;
      getSelection().setBaseAndExtent(t, 7, t, 12);
    });
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('8').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    assert.equal(await field(), 'alfa\n• beta\n• gamma');
    assert.equal(await app.exec(() => getSelection().toString()), '• beta\n• gamma', 'the same lines selected again');
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('8').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    assert.equal(await field(), 'alfa\nbeta\ngamma', 'the same key takes the list off');
    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('7').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    assert.equal(await field(), 'alfa\n1. beta\n2. gamma');
    // Typing a third item by hand with a wrong number: the commit renumbers it.
    await app.exec(() => {
      const f = document.querySelector('.node[data-id="a"] .node-text');
      const t = f.lastChild;
      getSelection().setBaseAndExtent(t, t.length, t, t.length);
    });
    await actions()
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ENTER)
      .keyUp(Key.SHIFT)
      .sendKeys('7. delta')
      .sendKeys(Key.ENTER)
      .perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the commit' });
    assert.equal((await record('a')).text, 'alfa\n1. beta\n2. gamma\n3. delta');
    assert.equal(
      await app.exec(() => document.querySelector('.node[data-id="a"]').dataset.list),
      '1',
      'hanging indent',
    );
  });

  test('a press outside commits before it acts; a click on another node within 250 ms is no double click', async () => {
    await place([note('a', 100, 100, { text: 'A' }), note('b', 400, 100, { text: 'B' })]);
    await app.exec(() => window.__nodes.startEdit(window.__nodes.getRecord('a')));
    await waitUntil(async () => (await editingId()) === 'a', { message: 'the editor' });
    await actions().sendKeys('1').perform();
    // A press on the empty board: the editing closes with its text.
    const empty = await app.exec(() => {
      const r = document.getElementById('board').getBoundingClientRect();
      return { x: Math.round(r.left + r.width * 0.6), y: Math.round(r.top + r.height * 0.7) };
    });
    await drag(empty, 30, 0);
    assert.equal(await editingId(), null);
    assert.equal((await record('a')).text, 'A1');
    assert.deepEqual(await calls('change'), [['change', 'a']]);

    await app.exec(() => (window.__calls = []));
    const [pa, pb] = [await at('a'), await at('b')];
    await actions()
      .move({ x: pa.x, y: pa.y, origin: 'viewport' })
      .press()
      .release()
      .move({ x: pb.x, y: pb.y, origin: 'viewport' })
      .press()
      .release()
      .perform();
    await waitUntil(async () => (await editingId()) === 'b', { message: 'B in editing' });
    assert.deepEqual(await calls('source'), []);
    await actions().sendKeys(Key.ENTER).perform();
  });

  test('two clicks on a node go to its source once and open no editor', async () => {
    await place([note('a', 100, 100, { text: 'fonte' })]);
    const p = await at('a');
    await actions()
      .move({ x: p.x, y: p.y, origin: 'viewport' })
      .press()
      .release()
      .pause(80)
      .press()
      .release()
      .perform();
    await sleep(400);
    assert.deepEqual(await calls('source'), [['source', 'a']]);
    assert.equal(await editingId(), null);
  });

  test('Shift+click toggles the selection and opens no editor; a plain click clears it; in select mode a click selects alone', async () => {
    await place([
      note('a', 100, 100, { text: 'A' }),
      note('b', 400, 100, { text: 'B' }),
      note('c', 100, 300, { text: 'C' }),
    ]);
    const selected = () =>
      app.exec(() => [
        window.__marks.selectedIds(),
        [...document.querySelectorAll('.node.selected')].map((v) => v.dataset.id),
      ]);
    await shiftClick(app, await at('a'));
    await shiftClick(app, await at('b'));
    await sleep(350);
    assert.deepEqual(await selected(), [
      ['a', 'b'],
      ['a', 'b'],
    ]);
    assert.equal(await editingId(), null);
    await shiftClick(app, await at('a'));
    assert.deepEqual(await selected(), [['b'], ['b']]);

    await app.exec(() => (window.__selectMode = true));
    await click(await at('c'));
    await sleep(350);
    assert.deepEqual(await selected(), [['c'], ['c']], 'the click emptied the selection, then selected its node alone');
    assert.equal(await editingId(), null);
  });

  test('a lone node held on another for 600 ms drops on it; before that it only moves; a group member moves its group and never dwells', async () => {
    await place([
      note('a', 100, 100, { text: 'A' }),
      note('b', 450, 100, { text: 'B' }),
      note('c', 100, 350, { text: 'C' }),
    ]);
    const [pa, pb] = [await at('a'), await at('b')];

    // Over B, released within 600 ms: a plain move.
    await drag(pa, pb.x - pa.x, pb.y - pa.y, { steps: 3, hold: 200 });
    assert.deepEqual(await calls('drop'), []);
    assert.deepEqual(await calls('change'), [['change', 'a']]);
    const moved = await record('a');
    assert.deepEqual([moved.x, moved.y], [100 + pb.x - pa.x, 100 + pb.y - pa.y]);

    // Held over B: B lights up, and the release drops A on B instead of reporting a move.
    await place([note('a', 100, 100, { text: 'A' }), note('b', 450, 100, { text: 'B' })]);
    const lit = app.run(
      () =>
        new Promise((resolve) => {
          const b = document.querySelector('.node[data-id="b"]');
          const seen = new MutationObserver(() => b.classList.contains('dwell') && (seen.disconnect(), resolve(true)));
          seen.observe(b, { attributes: true });
          setTimeout(() => resolve(false), 3000);
        }),
    );
    await drag(pa, pb.x - pa.x, pb.y - pa.y, { steps: 3, hold: 900 });
    assert.equal(await lit, true, 'B showed the dwell');
    assert.deepEqual(await calls('drop'), [['drop', 'a', 'b']]);
    assert.deepEqual(await calls('change'), []);
    assert.equal(await app.exec(() => document.querySelectorAll('.node.dwell').length), 0, 'the light goes out');

    // A moves with C: both move by the same offset, and holding over B arms nothing.
    await place([
      note('a', 100, 100, { text: 'A' }),
      note('b', 450, 100, { text: 'B' }),
      note('c', 100, 350, { text: 'C' }),
    ]);
    await app.exec(() => (window.__siblings = { a: ['c'] }));
    await drag(pa, pb.x - pa.x, pb.y - pa.y, { steps: 3, hold: 900 });
    assert.deepEqual(await calls('drop'), []);
    assert.deepEqual(await calls('change'), [
      ['change', 'a'],
      ['change', 'c'],
    ]);
    const [a, c] = [await record('a'), await record('c')];
    assert.deepEqual([a.x - 100, a.y - 100], [c.x - 100, c.y - 350]);
    assert.ok(a.x !== 100);
  });

  test('resizing follows the pointer in world units and stops at 90 × 40', async () => {
    await place([note('a', 100, 100, { text: 'A' })], { panX: 0, panY: 0, zoom: 2 });
    await drag(await gripOf('a'), 40, 60);
    let r = await record('a');
    assert.deepEqual([r.x, r.y, r.w, r.h], [100, 100, 240, 120]);
    assert.deepEqual(await calls('change'), [['change', 'a']]);
    assert.ok((await calls('move')).length >= 1);

    await drag(await gripOf('a'), -400, -380, { steps: 4 });
    r = await record('a');
    assert.deepEqual([r.x, r.y, r.w, r.h], [100, 100, 90, 40]);
  });

  test('a secondary click reports the node and the point, and keeps the lines under the editing selection', async () => {
    await place([note('a', 100, 100, { text: 'uno\ndue\ntre' })]);
    await app.exec(() => window.__nodes.startEdit(window.__nodes.getRecord('a')));
    await waitUntil(async () => (await editingId()) === 'a', { message: 'the editor' });
    await app.exec(() => {
      const t = document.querySelector('.node[data-id="a"] .node-text').firstChild;
      getSelection().setBaseAndExtent(t, 5, t, 5);
    });
    const p = await at('a', 0.3, 0.5);
    await xClick(app, p.x, p.y, { button: 3 });
    const [menu] = await waitUntil(() => calls('menu').then((c) => (c.length ? c : null)), {
      message: 'the menu hook',
    });
    assert.deepEqual(menu, ['menu', 'a', p.x, p.y]);
    const range = await app.run(async () =>
      (await import(new URL('app/canvas/lists.js', location.href).href)).capturedRange(),
    );
    assert.deepEqual(range, { id: 'a', from: 1, to: 1 });

    // On the node's padding above its text the press must not take the focus from the field.
    await app.exec(() => {
      const t = document.querySelector('.node[data-id="a"] .node-text').firstChild;
      getSelection().setBaseAndExtent(t, 8, t, 11);
    });
    const pad = await at('a', 0.5, 0.04);
    await xClick(app, pad.x, pad.y, { button: 3 });
    await waitUntil(() => calls('menu').then((c) => c.length === 2), { message: 'the second menu hook' });
    assert.equal(await editingId(), 'a', 'still editing');
    assert.deepEqual(
      await app.run(async () => (await import(new URL('app/canvas/lists.js', location.href).href)).capturedRange()),
      { id: 'a', from: 2, to: 2 },
    );
    await actions().move({ x: pad.x, y: pad.y, origin: 'viewport' }).press().release().perform();
    await sleep(50);
    assert.equal(await editingId(), 'a', 'a primary press there keeps the editing too');
    await actions().sendKeys(Key.ENTER).perform();

    // Leading blank lines go at the commit that the menu's choice makes first: the lines are
    // counted as they will be then. The caret on "  due" (line 3 as typed) is line 1 after it.
    await place([note('b', 100, 100, { text: '\n\n  uno\n  due' })]);
    await app.exec(() => window.__nodes.startEdit(window.__nodes.getRecord('b')));
    await waitUntil(async () => (await editingId()) === 'b', { message: 'the editor of b' });
    await app.exec(() => {
      const t = document.querySelector('.node[data-id="b"] .node-text').lastChild;
      getSelection().setBaseAndExtent(t, t.length - 1, t, t.length - 1);
    });
    const onB = await at('b', 0.5, 0.04); // on the padding: the press moves no caret
    await xClick(app, onB.x, onB.y, { button: 3 });
    await waitUntil(() => calls('menu').then((c) => c.length === 1), { message: 'the menu hook on b' });
    const lists = await import('../../src/app/canvas/lists.js');
    const captured = await app.run(async () =>
      (await import(new URL('app/canvas/lists.js', location.href).href)).capturedRange(),
    );
    assert.deepEqual(captured, { id: 'b', from: 1, to: 1 });
    await actions().sendKeys(Key.ENTER).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the commit of b' });
    const committed = (await record('b')).text;
    assert.equal(committed, 'uno\n  due');
    // What the inspector's bullet choice then writes: the marker on that line, after its indentation.
    lists.captureRange('b', captured);
    assert.equal(lists.applyList({ id: 'b', text: committed }, 'bullet').text, 'uno\n  • due');
  });

  test('odd records draw what they can: no foreign colour or picture, text as text, fallback sizes', async () => {
    const odd = [
      { id: 'o1', x: 'a', y: null, w: -40, h: 'tall', text: '<img src=x onerror="window.__pwned=1">' },
      note('o2', 300, 0, {
        text: 'colori',
        style: {
          bg: 'url(http://127.0.0.1:9/x.png)',
          fg: 'red;background:url(x)',
          borderColor: '#ff0000',
          borderWidth: 'x',
          fontSize: -3,
        },
      }),
      {
        id: 'o3',
        x: 600,
        y: 0,
        w: 200,
        h: 100,
        text: 12,
        style: 'bold',
        image: { dataUrl: 'http://127.0.0.1:9/p.png', w: 200, h: 100 },
      },
      note('o4', 0, 300, {
        image: {
          dataUrl:
            'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
          w: 100,
          h: 100,
        },
        text: '  ',
      }),
      note('o2', 900, 900, { text: 'doppione' }),
    ];
    await place(odd);
    const seen = await app.exec(() => {
      const v = (id) => document.querySelector(`.node[data-id="${id}"]`);
      const cs = (id) => getComputedStyle(v(id));
      return {
        count: document.querySelectorAll('#board-nodes .node').length,
        o1: [
          [new DOMMatrix(cs('o1').transform).e, new DOMMatrix(cs('o1').transform).f],
          v('o1').offsetWidth,
          v('o1').querySelector('.node-text').textContent,
          v('o1').querySelectorAll('img').length,
        ],
        o2: [
          cs('o2').backgroundImage,
          cs('o2').color,
          cs('o2').borderTopColor,
          cs('o2').borderTopWidth,
          cs('o2').fontSize,
        ],
        o3: [v('o3').querySelector('img').getAttribute('src'), v('o3').querySelector('.node-text').textContent],
        o4: [
          v('o4').querySelector('img').getAttribute('src')?.slice(0, 15),
          getComputedStyle(v('o4').querySelector('.node-caption')).display,
        ],
        pwned: window.__pwned ?? null,
      };
    });
    assert.equal(seen.count, 4, 'a duplicate id is drawn once');
    assert.deepEqual(seen.o1, [[0, 0], 220, '<img src=x onerror="window.__pwned=1">', 0]);
    assert.equal(seen.o2[0], 'none');
    assert.equal(seen.o2[1], 'rgb(232, 236, 244)', 'the default text colour (--text)');
    assert.deepEqual(seen.o2.slice(2, 5), ['rgb(255, 0, 0)', '1px', '13px']);
    assert.deepEqual(seen.o3, [null, '12']);
    assert.deepEqual(seen.o4, ['data:image/png;', 'none']);
    assert.equal(seen.pwned, null);
    // The records themselves are untouched: what the file holds is saved back as it was.
    assert.equal((await record('o2')).style.bg, 'url(http://127.0.0.1:9/x.png)');
    assert.equal((await record('o1')).w, -40);
  });

  test('nodeAt looks through excluded nodes to the one below, and setMatches/setDwell mark exactly their views', async () => {
    await place([note('low', 100, 100, { text: 'sotto' }), note('high', 150, 120, { text: 'sopra' })]);
    const p = await at('high', 0.2, 0.4);
    const hits = await app.exec(
      (x, y) => {
        const n = window.__nodes;
        return [
          n.nodeAt(x, y)?.id,
          n.nodeAt(x, y, 'high')?.id,
          n.nodeAt(x, y, new Set(['high', 'low'])) ?? null,
          n.nodeAt(5, 5) ?? null,
        ];
      },
      p.x,
      p.y,
    );
    assert.deepEqual(hits, ['high', 'low', null, null]);

    const marks = await app.exec(() => {
      const n = window.__nodes;
      window.__marks.setMatches(['low', 'high', 'gone'], 'high');
      window.__marks.setMatches(['low'], 'low');
      n.setDwell(n.getRecord('high'));
      const cls = (id) =>
        ['match', 'match-current', 'dwell'].filter((c) =>
          document.querySelector(`.node[data-id="${id}"]`).classList.contains(c),
        );
      return [cls('low'), cls('high')];
    });
    assert.deepEqual(marks, [['match', 'match-current'], ['dwell']]);
  });

  test('state rules that compete: match over dwell, the outline beside any shadow, in the light theme the drag shadow over all', async () => {
    await place(
      [
        note('bullets', 40, 40, { text: '• primo punto di un elenco che va a capo su due righe\n• secondo punto' }),
        note('selected', 300, 40, { text: 'Selezionata' }),
        note('match', 560, 40, { text: 'Risultato' }),
        note('current', 40, 200, { text: 'Risultato corrente' }),
        note('dwell', 300, 200, { text: 'In attesa di collegamento' }),
        note('both', 560, 200, { text: 'Attesa e risultato' }),
        note('editing', 40, 360, { text: 'In modifica' }),
      ],
      { panX: 20, panY: 10, zoom: 1 },
    );
    await app.exec(() => {
      // The shadows' fade would make the computed values depend on the frame rate. A style
      // element would be refused by the document's security policy: a constructed sheet is not.
      const still = new CSSStyleSheet();
      still.replaceSync('.node { transition: none !important; }');
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, still];
      const n = window.__nodes;
      window.__marks.setSelection(['selected', 'current']);
      window.__marks.setMatches(['match', 'current', 'both'], 'current');
      n.setDwell(n.getRecord('dwell'));
      document.querySelector('.node[data-id="both"]').classList.add('dwell');
      n.startEdit(n.getRecord('editing'));
    });
    await waitUntil(async () => (await editingId()) === 'editing', { message: 'the editor' });

    const css = () =>
      app.exec(() => {
        const cs = (id, el = '') => getComputedStyle(document.querySelector(`.node[data-id="${id}"] ${el}`.trim()));
        return {
          both: cs('both').boxShadow,
          current: [
            cs('current').boxShadow,
            cs('current').outlineStyle,
            cs('current').outlineWidth,
            cs('current').outlineOffset,
          ],
          indent: [cs('bullets', '.node-text').textIndent, cs('bullets', '.node-text').paddingLeft],
          editingGrip: cs('editing', '.node-grip').display,
        };
      });
    const dark = await css();
    assert.match(dark.both, /rgba\(91, 141, 217, 0\.55\)/, 'match wins over dwell');
    assert.match(
      dark.current[0],
      /rgb\(200, 169, 110\).*rgba\(0, 0, 0, 0\.5\)|rgba\(0, 0, 0, 0\.5\).*rgb\(200, 169, 110\)/,
    );
    assert.deepEqual(dark.current.slice(1), ['solid', '2px', '2px'], 'the selection outline coexists with the shadow');
    // 1.35 em at 13 px, hanging on every line of the text, not only its first.
    assert.deepEqual(
      dark.indent.map((v) => Math.round(parseFloat(v) * 100) / 100),
      [-17.55, 17.55],
    );
    assert.match(dark.indent[0], /each-line/);
    assert.equal(dark.editingGrip, 'none', 'no grip while editing');
    const dir = path.join(path.dirname(BINARY), 'e2e-screens');
    await app.screenshot(path.join(dir, 'nodes-dark.png'));

    await app.exec(() => {
      document.documentElement.dataset.theme = 'light';
      document.querySelector('.node[data-id="current"]').classList.add('dragging');
    });
    const light = await css();
    assert.match(
      light.current[0],
      /^rgba\(0, 0, 0, 0\.18\) 0px 8px 24px 0px$/,
      'in the light theme the drag shadow wins over all',
    );
    await app.screenshot(path.join(dir, 'nodes-light.png'));
    await app.exec(() => {
      document.documentElement.dataset.theme = 'dark';
      document.querySelector('.node[data-id="current"]').classList.remove('dragging');
      document.adoptedStyleSheets = document.adoptedStyleSheets.slice(0, -1);
    });
    await actions().sendKeys(Key.ESCAPE).perform();
  });
});

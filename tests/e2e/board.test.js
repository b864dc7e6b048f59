// The board in the real application, driven by real input: WebDriver pointer and key actions.
// Two gaps of WebKitWebDriver: its secondary click lands as a primary one, and its wheel events
// arrive late and without the Ctrl it holds; context menus and the wheel therefore go through
// real X input with xdotool on the test's own display (xClick, xWheel).
// One app for the file; each test opens a project of its own, seeded on disk.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { waitUntil, xClick, xWheel } from './harness.js';
import * as kit from './boardkit.js';

const { By, Key } = webdriver;

const GOLD = 'rgba(200,169,110,.55)';
const { sleep, uuid, centre, nodeRecord: node, edgeRecord: edge } = kit;
// Node and edge ids repeat from one project to the next on purpose: every project opened stays in
// the store, and a board operation must reach the open project's records only.

describe('board', () => {
  let app;
  let root;

  const actions = () => app.driver.actions();
  const find = (xpath) => app.driver.findElement(By.xpath(xpath));

  /** Writes a project folder with the given records and opens it on the work screen. */
  const openBoard = (records) => kit.openBoard(app, root, records);

  /** The board's node records, reduced to what tests compare. */
  const records = () =>
    app.run(async () =>
      (await window.__mod('canvas/node.js'))
        .allRecords()
        .map((r) => ({ id: r.id, x: r.x, y: r.y, w: r.w, h: r.h, text: r.text, style: r.style })),
    );
  const byId = async () => Object.fromEntries((await records()).map((r) => [r.id, r]));
  const edgeRecords = () =>
    app.run(async () =>
      (await window.__mod('canvas/edge.js')).allRecords().map((e) => ({ id: e.id, from: e.from, to: e.to })),
    );
  const editingId = () => app.run(async () => (await window.__mod('canvas/node.js')).editingId());
  const view = () => app.run(async () => (await window.__mod('canvas/board.js')).getViewport());
  const toWorld = (x, y) => app.run(async (x, y) => (await window.__mod('canvas/board.js')).toWorld(x, y), x, y);

  kit.session('board', (s) => ({ app, root } = s));

  test('a double click on the empty board makes a 220 × 90 note there, in editing; its text reaches project.json', async () => {
    const { dir } = await openBoard({ viewport: { panX: 40, panY: 20, zoom: 1.25 } });
    const spot = await kit.boardSpot(app, 0.7, 0.75);
    const world = await toWorld(spot.x, spot.y);
    await actions().move({ x: spot.x, y: spot.y, origin: 'viewport' }).doubleClick().perform();
    const [made] = await waitUntil(
      async () => {
        const list = await records();
        return list.length === 1 ? list : null;
      },
      { message: 'the new note' },
    );
    assert.deepEqual([made.x, made.y, made.w, made.h], [world.x, world.y, 220, 90]);
    await waitUntil(async () => (await editingId()) === made.id, { message: 'its editor' });

    await actions().sendKeys('Fotosintesi').perform();
    await actions().sendKeys(Key.ENTER).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the editing to close' });
    const data = await kit.onDisk(
      dir,
      (d) => d.nodes.length === 1 && d.nodes[0].text === 'Fotosintesi',
      'the text in project.json',
    );
    assert.deepEqual([data.nodes[0].x, data.nodes[0].y], [world.x, world.y]);
  });

  test('a press moved 3 px is a click (it opens the editor), 4 px is a move', async () => {
    const a = uuid(1);
    await openBoard({ nodes: [node(a, 100, 100, { text: 'Mitosi' })] });
    const c = await centre(app, a);

    await kit.drag(app, c, 3, 0);
    await waitUntil(async () => (await editingId()) === a, { message: 'the click to open the editor' });
    assert.equal((await byId())[a].x, 100);
    await actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(async () => (await editingId()) === null, { message: 'the editing to close' });

    await kit.drag(app, c, 4, 0);
    await waitUntil(async () => (await byId())[a].x === 104, { message: 'the move' });
    await sleep(400); // past the click delay: a move opens no editor
    assert.equal(await editingId(), null);
  });

  test('dragging a connected node redraws its edge; resizing stops at 90 × 40', async () => {
    const [a, b, e] = [uuid(1), uuid(2), uuid(3)];
    await openBoard({
      nodes: [node(a, 100, 100, { text: 'A' }), node(b, 500, 100, { text: 'B' })],
      edges: [edge(e, a, b)],
    });
    const pathOf = () =>
      app.run(async (e) => (await window.__mod('canvas/edge.js')).edgeDrawings().find((x) => x.id === e)?.d ?? null, e);
    const start = (d) =>
      d
        .match(/M\s*([-\d.]+)[ ,]+([-\d.]+)/)
        .slice(1)
        .map(Number);
    // Edges are drawn in batches after the nodes: wait for this one.
    const before = await waitUntil(pathOf, { message: 'the edge drawn' });

    await kit.drag(app, await centre(app, a), 0, 150);
    await waitUntil(async () => (await byId())[a].y === 250, { message: 'the move' });
    const after = await pathOf();
    assert.notEqual(after, before);
    assert.ok(start(after)[1] - start(before)[1] > 100, `the edge leaves the moved node: ${before} → ${after}`);

    const grip = await app.exec((b) => {
      const r = document.querySelector(`.node[data-id="${b}"] .node-grip`).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, b);
    await kit.drag(app, grip, -300, -100);
    await waitUntil(
      async () => {
        const r = (await byId())[b];
        return r.w === 90 && r.h === 40;
      },
      { message: 'the node at its least size' },
    );
  });

  test('"Crea connessione da qui" then a click on another node makes one edge; a second time none', async () => {
    const [a, b] = [uuid(1), uuid(2)];
    const { dir } = await openBoard({
      nodes: [node(a, 100, 100, { text: 'A' }), node(b, 500, 150, { text: 'B' })],
    });
    for (let attempt = 0; attempt < 2; attempt++) {
      await kit.nodeMenu(app, a, 'Crea connessione da qui');
      await waitUntil(() => app.exec(() => document.getElementById('board').classList.contains('connecting')), {
        message: 'connect mode',
      });
      const c = await centre(app, b);
      await actions().move({ x: c.x, y: c.y, origin: 'viewport' }).click().perform();
      await waitUntil(() => app.exec(() => !document.getElementById('board').classList.contains('connecting')), {
        message: 'connect mode to end',
      });
      await sleep(100);
      assert.deepEqual(
        (await edgeRecords()).map((x) => [x.from, x.to]),
        [[a, b]],
      );
    }
    assert.equal(await editingId(), null, 'the connecting click opened no editor');
    await kit.onDisk(
      dir,
      (d) => d.edges.length === 1 && d.edges[0].from === a && d.edges[0].to === b,
      'the edge in project.json',
    );
  });

  test('connect mode ends with its start node, deleted by menu or by Delete or taken away by undo; Esc and another project find the usual board', async () => {
    const [a, b, c] = [uuid(1), uuid(2), uuid(3)];
    await openBoard({
      nodes: [node(a, 100, 100, { text: 'A' }), node(b, 500, 150, { text: 'B' }), node(c, 300, 400, { text: 'C' })],
    });
    const look = () =>
      app.exec(() => {
        const board = document.getElementById('board');
        return {
          connecting: board.classList.contains('connecting'),
          ghost: document.querySelector('.edge-ghost') !== null,
          cursor: getComputedStyle(board).cursor,
        };
      });
    const usual = await look();
    const connectFrom = async (id) => {
      await kit.nodeMenu(app, id, 'Crea connessione da qui');
      await waitUntil(async () => (await look()).connecting, { message: 'connect mode' });
    };
    const ids = async () => (await records()).map((r) => r.id);

    // Deleted from its own menu.
    await connectFrom(a);
    await kit.nodeMenu(app, a, 'Elimina nota');
    await waitUntil(async () => !(await ids()).includes(a), { message: 'A deleted' });
    assert.deepEqual(await look(), usual, 'deleted by menu');

    // Selected in select mode, then Delete.
    await app.driver.findElement(By.id('mode-select')).click();
    const cb = await centre(app, b);
    await actions().move({ x: cb.x, y: cb.y, origin: 'viewport' }).click().perform();
    // A click selects once the double-click wait is over; a right click before then is another gesture.
    await waitUntil(
      () => app.exec((id) => document.querySelector(`.node[data-id="${id}"]`)?.classList.contains('selected'), b),
      {
        message: 'B selected',
      },
    );
    await connectFrom(b);
    await actions().sendKeys(Key.DELETE).perform();
    await waitUntil(async () => !(await ids()).includes(b), { message: 'B deleted' });
    // Changes closer than the undo delay are one step: without this wait, a fast machine
    // duplicates before the deletion's point is taken, and one Ctrl+Z undoes both.
    await sleep(400);
    await app.driver.findElement(By.id('mode-edit')).click();
    assert.deepEqual(await look(), usual, 'deleted by Delete');

    // A copy made, connect mode from it, then the copy undone.
    await kit.nodeMenu(app, c, 'Duplica');
    const copy = await waitUntil(async () => (await ids()).find((id) => id !== c), { message: 'the copy' });
    await sleep(400); // the copy's undo point
    await connectFrom(copy);
    // Undo is offered once the copy's undo point is written.
    await waitUntil(() => app.exec(() => !document.getElementById('btn-undo').disabled), { message: 'undo offered' });
    await sleep(300);
    await actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await waitUntil(async () => (await ids()).length === 1, { message: 'the copy undone' });
    assert.deepEqual(await look(), usual, 'undone');

    // Esc still ends the mode, and another project opens without it.
    await connectFrom(c);
    await actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(async () => !(await look()).connecting, { message: 'Esc to end connect mode' });
    await connectFrom(c);
    await openBoard({ nodes: [node(a, 100, 100, { text: 'A' })] });
    assert.deepEqual(await look(), usual, 'another project');
  });

  test('in connect mode a toolbar button over a node works as a button and connects nothing', async () => {
    const [a, b] = [uuid(1), uuid(2)];
    await openBoard({ nodes: [node(a, 900, 150, { text: 'A' }), node(b, 500, 150, { text: 'B' })] });
    // Brings b under the toolbar's "Selezione" button.
    const button = await app.exec(() => {
      const r = document.getElementById('mode-select').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    const c = await centre(app, b);
    await app.run(
      async (dx, dy) => {
        const board = await window.__mod('canvas/board.js');
        const v = board.getViewport();
        board.setViewport({ panX: v.panX + dx, panY: v.panY + dy });
      },
      button.x - c.x,
      button.y - c.y,
    );
    await kit.nodeMenu(app, a, 'Crea connessione da qui');
    const connecting = () => app.exec(() => document.getElementById('board').classList.contains('connecting'));
    await waitUntil(connecting, { message: 'connect mode' });
    await actions().move({ x: button.x, y: button.y, origin: 'viewport' }).click().perform();
    await waitUntil(() => app.exec(() => document.getElementById('board').dataset.mode === 'select'), {
      message: 'the button to switch to selection',
    });
    assert.equal(await connecting(), true, 'connect mode stays on');
    await sleep(200);
    assert.deepEqual(await edgeRecords(), []);
  });

  test('deleting a node with three edges removes the three edges', async () => {
    const [hub, x, y, z] = [uuid(1), uuid(2), uuid(3), uuid(4)];
    const { dir } = await openBoard({
      nodes: [node(hub, 300, 300, { text: 'Centro' }), node(x, 0, 0), node(y, 700, 0), node(z, 300, 600)],
      edges: [edge(uuid(5), hub, x), edge(uuid(6), y, hub), edge(uuid(7), hub, z), edge(uuid(8), x, y)],
    });
    await kit.nodeMenu(app, hub, 'Elimina nota');
    await waitUntil(async () => (await records()).length === 3, { message: 'the node gone' });
    assert.deepEqual(
      (await edgeRecords()).map((e) => e.id),
      [uuid(8)],
    );
    const drawn = () => app.run(async () => (await window.__mod('canvas/edge.js')).edgeDrawings().map((e) => e.id));
    await waitUntil(async () => JSON.stringify(await drawn()) === JSON.stringify([uuid(8)]), {
      message: 'only the fourth edge drawn',
    });
    await kit.onDisk(dir, (d) => d.nodes.length === 3 && d.edges.length === 1, 'the deletion in project.json');
  });

  test('undoing a deletion brings back the node in its place, its edges and its group membership, on disk too', async () => {
    const [a, b, c, d] = [1, 2, 3, 4].map(uuid);
    const group = { id: uuid(20), projectId: '', name: 'Trio', nodeIds: [a, b, c], color: '91,141,217', createdAt: 1 };
    const { dir } = await openBoard({
      nodes: [
        node(a, 40, 40, { text: 'A' }),
        node(b, 320, 40, { text: 'B' }),
        node(c, 600, 40, { text: 'C' }),
        node(d, 320, 260),
      ],
      edges: [edge(uuid(10), a, b), edge(uuid(11), b, c), edge(uuid(12), d, b)],
      groups: [group],
    });
    const groupIds = () =>
      app.run(async () => (await window.__mod('main/state.js')).state.projectGroups.map((g) => g.nodeIds));

    // B is selected by a click in select mode, then Delete.
    await app.driver.findElement(By.id('mode-select')).click();
    const cb = await centre(app, b);
    await actions().move({ x: cb.x, y: cb.y, origin: 'viewport' }).click().perform();
    await waitUntil(() => app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds().length === 1), {
      message: 'B selected',
    });
    await actions().sendKeys(Key.DELETE).perform();
    await waitUntil(async () => (await records()).length === 3, { message: 'B deleted' });
    assert.deepEqual(await edgeRecords(), []);
    assert.deepEqual(await groupIds(), [[a, c]]);
    // On disk first, so that the file read after the undo is the restore's own write.
    await kit.onDisk(dir, (x) => x.nodes.length === 3, 'the deletion in project.json');

    await actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await waitUntil(async () => (await records()).length === 4, { message: 'B back' });
    assert.deepEqual(
      (await records()).map((r) => r.id),
      [a, b, c, d],
      'in its place among the views',
    );
    assert.deepEqual(
      (await edgeRecords()).map((e) => e.id),
      [uuid(10), uuid(11), uuid(12)],
    );
    assert.deepEqual(await groupIds(), [[a, b, c]]);
    assert.equal(
      await app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds().length),
      0,
      'the selection is emptied',
    );
    await kit.onDisk(
      dir,
      (x) =>
        x.nodes.map((n) => n.id).join() === [a, b, c, d].join() &&
        x.edges.length === 3 &&
        x.groups[0].nodeIds.length === 3,
      'the restore in project.json, B in its place',
    );
    await app.driver.findElement(By.id('mode-edit')).click();
  });

  test('six selected nodes moved together come back with one Ctrl+Z, and go again with Ctrl+Shift+Z', async () => {
    const ids = [1, 2, 3, 4, 5, 6].map(uuid);
    await openBoard({
      nodes: ids.map((id, i) => node(id, 40 + (i % 3) * 250, 40 + Math.floor(i / 3) * 150, { text: `N${i}` })),
    });
    const start = await byId();
    let chain = actions().keyDown(Key.SHIFT);
    for (const id of ids) {
      const c = await centre(app, id);
      chain = chain.move({ x: c.x, y: c.y, origin: 'viewport' }).click();
    }
    await chain.keyUp(Key.SHIFT).perform();
    await waitUntil(() => app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds().length === 6), {
      message: 'six selected',
    });

    await kit.drag(app, await centre(app, ids[0]), 60, 40);
    await waitUntil(
      async () => Object.values(await byId()).every((r) => r.x === start[r.id].x + 60 && r.y === start[r.id].y + 40),
      {
        message: 'all six moved',
      },
    );
    const moved = await byId();

    await actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await waitUntil(
      async () => {
        const now = await byId();
        return ids.every((id) => now[id].x === start[id].x && now[id].y === start[id].y);
      },
      { message: 'all six back in one step' },
    );

    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('z').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await waitUntil(
      async () => {
        const now = await byId();
        return ids.every((id) => now[id].x === moved[id].x && now[id].y === moved[id].y);
      },
      { message: 'all six moved again' },
    );
  });

  test('a change followed by Ctrl+Z within 100 ms undoes exactly that change; Ctrl+Shift+Z brings it back', async () => {
    const a = uuid(1);
    await openBoard({ nodes: [node(a, 100, 100, { text: 'Passo' })] });
    await kit.drag(app, await centre(app, a), 50, 0);
    await waitUntil(async () => (await byId())[a].x === 150, { message: 'the first move' });
    await sleep(500); // its undo point is recorded

    // The second move and the undo in one chain of actions: the key follows the release at once.
    const c = await centre(app, a);
    await actions()
      .move({ x: c.x, y: c.y, origin: 'viewport' })
      .press()
      .move({ x: c.x, y: c.y + 40, origin: 'viewport', duration: 30 })
      .move({ x: c.x, y: c.y + 80, origin: 'viewport', duration: 30 })
      .release()
      .keyDown(Key.CONTROL)
      .sendKeys('z')
      .keyUp(Key.CONTROL)
      .perform();
    await waitUntil(
      async () => {
        const r = (await byId())[a];
        return r.x === 150 && r.y === 100;
      },
      { message: 'the board after the first move' },
    );

    await actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('z').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    await waitUntil(
      async () => {
        const r = (await byId())[a];
        return r.x === 150 && r.y === 180;
      },
      { message: 'the second move back' },
    );
  });

  test('a bulk font-size change keeps the gold border of a node from a PDF', async () => {
    const [a, b, p] = [uuid(1), uuid(2), uuid(3)];
    const source = { docId: uuid(9), page: 1, rects: [{ x: 10, y: 10, w: 100, h: 12 }], text: 'Dal PDF' };
    await openBoard({
      nodes: [
        node(a, 60, 60, { text: 'Uno' }),
        node(b, 360, 60, { text: 'Due' }),
        node(p, 60, 260, { text: 'Dal PDF', source }),
      ],
    });
    // Ctrl+A selects every node; the board has the keyboard after a press on its background.
    const spot = await kit.boardSpot(app, 0.7, 0.75);
    await actions().move({ x: spot.x, y: spot.y, origin: 'viewport' }).click().perform();
    await actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).perform();
    await waitUntil(() => app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds().length === 3), {
      message: 'three selected',
    });

    const c = await centre(app, a);
    await xClick(app, c.x, c.y, { button: 3 });
    const title = await waitUntil(() => app.exec(() => document.querySelector('.inspector .insp-title')?.textContent), {
      message: 'the bulk inspector',
    });
    assert.equal(title, '3 caselle selezionate');
    await find(
      `//div[contains(@class,'insp-row')][.//*[normalize-space()='Carattere']]//button[normalize-space()='L']`,
    ).click();

    await waitUntil(async () => Object.values(await byId()).every((r) => r.style.fontSize === 18), {
      message: 'all three at 18',
    });
    const now = await byId();
    assert.equal(now[p].style.borderColor, GOLD);
    assert.equal(now[a].style.borderColor, 'var(--border)');
  });

  /**
   * Real wheel notches until the view shows it. The first notch after the pointer arrives is
   * sometimes held back by the web view until the next input, so a notch is sent again when the
   * view has not moved; the checks below hold for any number of notches.
   */
  async function wheelUntil(at, notches, mods, moved, message) {
    for (let attempt = 0; attempt < 5; attempt++) {
      await xWheel(app, at.x, at.y, notches, mods);
      const v = await waitUntil(
        async () => {
          const now = await view();
          return moved(now) ? now : null;
        },
        { timeout: 800, message },
      ).catch(() => null);
      if (v) return v;
    }
    throw new Error(`timed out waiting for ${message}`);
  }

  test('the wheel pans, Ctrl+wheel zooms about the pointer, and the zoom label follows', async () => {
    await openBoard({ nodes: [node(uuid(1), 100, 100, { text: 'Zoom' })] });
    const spot = await kit.boardSpot(app, 0.7, 0.75);
    const v0 = await view();

    const v1 = await wheelUntil(spot, 1, {}, (v) => v.panY !== v0.panY, 'the pan');
    assert.equal(v1.zoom, v0.zoom);
    assert.ok(v1.panY < v0.panY, 'a wheel down moves the board up');

    await sleep(400); // a notch held back lands before the next gesture
    const under = await toWorld(spot.x, spot.y);
    const v2 = await wheelUntil(spot, -1, { ctrl: true }, (v) => v.zoom !== v1.zoom, 'the zoom');
    assert.ok(v2.zoom > v1.zoom, 'a wheel up with Ctrl zooms in');
    await sleep(400);
    const still = await toWorld(spot.x, spot.y);
    assert.ok(
      Math.abs(still.x - under.x) < 0.5 && Math.abs(still.y - under.y) < 0.5,
      'the point under the pointer stays',
    );
    const zoom = (await view()).zoom;
    assert.equal(
      await app.exec(() => document.getElementById('board-zoom-value').textContent),
      `${Math.round(zoom * 100)}%`,
    );
  });
});

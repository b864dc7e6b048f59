// Groups in the real application, driven by real input. Two gaps of WebKitWebDriver go through
// real X input on the test's own display instead: its secondary click lands as a primary one
// (xClick with button 3), and a press made while Shift is held arrives without Shift, so the
// Shift-drag marquee goes through xdotool too (shiftDrag). One app for the file; each test opens a project of its own, seeded on disk.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { BINARY, waitUntil, xOrigin, xdotool } from './harness.js';
import * as kit from './boardkit.js';

const { Key } = webdriver;
const { sleep, uuid, centre, menuEntry, onDisk, nodeRecord, edgeRecord } = kit;

const node = (id, x, y, text = '') => nodeRecord(id, x, y, { text });
const group = (id, nodeIds, extra = {}) => ({
  id,
  name: 'Gruppo',
  nodeIds,
  color: '91,141,217',
  createdAt: 1,
  ...extra,
});

describe('groups', () => {
  let app;
  let root;

  const actions = () => app.driver.actions();

  /** Writes a project with the nodes, the edges given as [from, to] pairs and the groups; opens it. */
  const openBoard = ({ nodes = [], edges = [], groups = [] } = {}) =>
    kit.openBoard(app, root, {
      nodes,
      edges: edges.map(([from, to], i) => edgeRecord(uuid(500 + i), from, to)),
      groups,
      splitRatio: 0.2,
    });

  /** The open project's groups as the controller holds them. */
  const groupRecords = () =>
    app.run(async () =>
      (await window.__mod('main/state.js')).state.projectGroups.map((g) => ({
        id: g.id,
        name: g.name,
        nodeIds: [...g.nodeIds],
      })),
    );
  const positions = () =>
    app.run(async () =>
      Object.fromEntries((await window.__mod('canvas/node.js')).allRecords().map((r) => [r.id, [r.x, r.y]])),
    );
  /** Screen rectangles of the drawn frames, by group id. */
  const frames = () =>
    app.exec(() =>
      Object.fromEntries(
        [...document.querySelectorAll('#board-groups .group')]
          .filter((g) => !g.hidden)
          .map((g) => {
            const r = g.getBoundingClientRect();
            return [g.dataset.id, { x: r.left, y: r.top, w: r.width, h: r.height, open: g.classList.contains('open') }];
          }),
      ),
    );
  const labelCentre = () =>
    app.exec(() => {
      const r = document.querySelector('#board-groups .group-label').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
  /** A Shift-drag on the empty board between two screen points: the marquee. */
  async function shiftDrag(from, to) {
    const o = await xOrigin(app);
    const at = (p) => [Math.round(o.x + p.x), Math.round(o.y + p.y)];
    try {
      xdotool(app, 'mousemove', ...at(from), 'keydown', 'shift', 'mousedown', '1');
      xdotool(app, 'mousemove', ...at({ x: from.x + 20, y: from.y + 15 }));
      xdotool(app, 'mousemove', ...at(to));
      await sleep(100);
    } finally {
      xdotool(app, 'mouseup', '1', 'keyup', 'shift');
    }
  }

  const keys = async (...sequence) => {
    let a = actions();
    for (const k of sequence)
      a = Array.isArray(k) ? a.keyDown(k[0]).keyDown(k[1]).keyUp(k[1]).keyUp(k[0]) : a.sendKeys(k);
    await a.perform();
  };

  kit.session('groups', (s) => ({ app, root } = s));

  test('group three nodes from the bulk menu, undo and redo it, drag it whole, open it, add and move inside, rename in place, dissolve', async () => {
    const [a, b, c, d] = [1, 2, 3, 4].map((i) => uuid(i));
    const { dir } = await openBoard({
      nodes: [node(a, 60, 80, 'Alfa'), node(b, 320, 80, 'Beta'), node(c, 60, 230, 'Gamma'), node(d, 700, 420, 'Delta')],
    });

    const board = await app.exec(() => document.getElementById('board').getBoundingClientRect().toJSON());
    // From the empty corner above Alfa to past Gamma's and Beta's far corners; Delta stays out.
    await shiftDrag({ x: board.left + 30, y: board.top + 50 }, { x: board.left + 580, y: board.top + 350 });
    await waitUntil(() => app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds().length === 3), {
      message: 'three selected',
    });
    await menuEntry(app, await centre(app, c), 'Raggruppa 3 note');
    const [made] = await waitUntil(async () => {
      const g = await groupRecords();
      return g.length === 1 ? g : null;
    });
    assert.deepEqual([...made.nodeIds].sort(), [a, b, c].sort());
    assert.equal(made.name, 'Gruppo');
    let frame = (await frames())[made.id];
    // Members span (60, 80)–(540, 320); 16 around and 24 more above, at zoom 1.
    assert.deepEqual([frame.x - board.left, frame.y - board.top, frame.w, frame.h].map(Math.round), [44, 40, 512, 296]);
    await onDisk(dir, (data) => data.groups.length === 1, 'the group stored');
    assert.equal(await app.run(async () => (await window.__mod('canvas/nodemarks.js')).selectedIds().length), 0);

    // Undo brings back the board as it was before grouping; redo groups again.
    await keys([Key.CONTROL, 'z']);
    await waitUntil(async () => (await groupRecords()).length === 0, { message: 'grouping undone' });
    assert.deepEqual(await frames(), {});
    await onDisk(dir, (data) => data.groups.length === 0, 'the group gone from disk');
    await keys([Key.CONTROL, 'y']);
    await waitUntil(async () => (await groupRecords()).length === 1, { message: 'grouping redone' });

    // A closed group moves whole: every member and the frame, by the same amount.
    let before = await positions();
    frame = (await frames())[made.id];
    await kit.drag(app, await centre(app, a), 60, 40);
    let after = await positions();
    for (const id of [a, b, c]) assert.deepEqual(after[id], [before[id][0] + 60, before[id][1] + 40], id);
    assert.deepEqual(after[d], before[d]);
    let moved = (await frames())[made.id];
    assert.deepEqual([moved.x - frame.x, moved.y - frame.y, moved.w, moved.h], [60, 40, frame.w, frame.h]);

    // A double click in the frame's margin opens the group; a member then moves alone.
    await actions()
      .move({ x: Math.round(moved.x + moved.w - 6), y: Math.round(moved.y + moved.h - 6), origin: 'viewport' })
      .doubleClick()
      .perform();
    await waitUntil(async () => (await frames())[made.id].open, { message: 'the group open' });
    assert.deepEqual(await kit.toastTexts(app), ['Gruppo "Gruppo" aperto — clic fuori per richiuderlo']);
    before = await positions();
    await kit.drag(app, await centre(app, b), 80, 0);
    after = await positions();
    assert.deepEqual(after[b], [before[b][0] + 80, before[b][1]]);
    for (const id of [a, c, d]) assert.deepEqual(after[id], before[id], id);
    frame = (await frames())[made.id];
    assert.equal(Math.round(frame.w), Math.round(moved.w) + 80, 'the frame grows around the moved member');
    assert.equal(frame.open, true, 'a press on a member keeps the group open');

    // "+ Nota" from the group's own menu, inside the open group: the note joins it.
    const inside = { x: Math.round(frame.x + 30), y: Math.round(frame.y + frame.h - 10) };
    await menuEntry(app, inside, '+ Nota', "contains(@class,'menu')");
    const joined = await waitUntil(
      async () => {
        const [g] = await groupRecords();
        return g.nodeIds.length === 4 ? g : null;
      },
      { message: 'the new note adopted' },
    );
    const fresh = joined.nodeIds.find((id) => ![a, b, c].includes(id));
    assert.ok((await positions())[fresh], 'the new note is on the board');
    await keys(Key.ESCAPE);

    // A press on the empty board outside the frame closes the group.
    const far = { x: Math.round(board.left + board.width - 30), y: Math.round(board.top + 60) };
    await actions().move({ x: far.x, y: far.y, origin: 'viewport' }).press().release().perform();
    await waitUntil(async () => !(await frames())[made.id].open, { message: 'the group closed' });

    // Rename in place: a double click on the label, type, Enter.
    const label = await labelCentre();
    await actions().move({ x: label.x, y: label.y, origin: 'viewport' }).doubleClick().perform();
    await waitUntil(() => app.exec(() => document.querySelector('.group-label.renaming') !== null), {
      message: 'renaming',
    });
    await keys('  Capitolo 1  ', Key.ENTER);
    await waitUntil(async () => (await groupRecords())[0].name === 'Capitolo 1', { message: 'the name set' });
    assert.equal(await app.exec(() => document.querySelector('.group-name').textContent), 'Capitolo 1');
    assert.equal(await app.exec(() => document.querySelectorAll('#board-nodes .node').length), 5, 'no note made');
    await onDisk(dir, (data) => data.groups[0]?.name === 'Capitolo 1', 'the name on disk');

    // Dissolve from the label's menu: the group goes, the nodes stay.
    before = await positions();
    await menuEntry(app, await labelCentre(), 'Sciogli gruppo', "contains(@class,'menu')");
    await waitUntil(async () => (await groupRecords()).length === 0, { message: 'dissolved' });
    assert.deepEqual(await frames(), {});
    assert.deepEqual(await positions(), before);
    await onDisk(dir, (data) => data.groups.length === 0 && data.nodes.length === 5, 'dissolved on disk');
  });

  test('Esc on the label keeps the name; a press on another group keeps the open one open; Rinomina… renames in place', async () => {
    const [a, b, c, d] = [11, 12, 13, 14].map((i) => uuid(i));
    await openBoard({
      nodes: [node(a, 60, 80), node(b, 320, 80), node(c, 60, 330), node(d, 320, 330)],
      groups: [group(uuid(901), [a, b], { name: 'Primo' }), group(uuid(902), [c, d], { name: 'Secondo' })],
    });
    const labels = await app.exec(() =>
      [...document.querySelectorAll('.group-label')].map((l) => {
        const r = l.getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
      }),
    );
    await actions().move({ x: labels[0].x, y: labels[0].y, origin: 'viewport' }).doubleClick().perform();
    await waitUntil(() => app.exec(() => document.querySelector('.group-label.renaming') !== null));
    await keys('Altro', Key.ESCAPE);
    assert.equal(await app.exec(() => document.querySelector('.group-name').textContent), 'Primo');
    assert.equal((await groupRecords())[0].name, 'Primo');

    await menuEntry(app, labels[0], 'Apri gruppo', "contains(@class,'menu')");
    await waitUntil(async () => (await frames())[uuid(901)].open);
    await actions().move({ x: labels[1].x, y: labels[1].y, origin: 'viewport' }).press().release().perform();
    await sleep(150);
    assert.equal((await frames())[uuid(901)].open, true, "a press on another group's label keeps it open");
    const other = await centre(app, c);
    await actions().move({ x: other.x, y: other.y, origin: 'viewport' }).press().release().perform();
    await waitUntil(async () => !(await frames())[uuid(901)].open, { message: 'a press on an outside node closes it' });
    // That click also opens the node's editor a moment later: close it before renaming.
    await waitUntil(() => app.exec(() => document.querySelector('.node.editing') !== null), { message: 'the editor' });
    await keys(Key.ESCAPE);

    // "Rinomina…" from the group's menu renames on the label itself.
    await menuEntry(app, labels[1], 'Rinomina…', "contains(@class,'menu')");
    await waitUntil(() => app.exec(() => document.querySelector('.group-label.renaming') !== null), {
      message: 'renaming from the menu',
    });
    await keys('Terzo', Key.ENTER);
    await waitUntil(async () => (await groupRecords())[1].name === 'Terzo', { message: 'renamed from the menu' });
  });

  test('a rename that changes nothing marks no undo point; a press off the label keeps the typed name; a second double click on the open group does nothing', async () => {
    const [a, b] = [41, 42].map((i) => uuid(i));
    const { dir } = await openBoard({
      nodes: [node(a, 60, 80), node(b, 320, 80)],
      groups: [group(uuid(931), [a, b], { name: 'Primo' })],
    });
    const undoable = () => app.exec(() => !document.getElementById('btn-undo').disabled);
    const rename = async (...typed) => {
      const l = await labelCentre();
      await actions().move({ x: l.x, y: l.y, origin: 'viewport' }).doubleClick().perform();
      await waitUntil(() => app.exec(() => document.querySelector('.group-label.renaming') !== null), {
        message: 'renaming',
      });
      await keys(...typed);
    };
    for (const typed of ['   ', 'Primo', '  Primo ']) {
      await rename(typed, Key.ENTER);
      await sleep(150);
      assert.equal(
        await app.exec(() => document.querySelector('.group-name').textContent),
        'Primo',
        JSON.stringify(typed),
      );
      assert.equal(await undoable(), false, `no undo point for ${JSON.stringify(typed)}`);
    }
    assert.equal(await app.exec(() => document.querySelectorAll('#board-nodes .node').length), 2, 'no note made');

    // The press that ends it lands on the empty board: the name is kept, and that press makes no note.
    await rename('Secondo');
    const board = await app.exec(() => document.getElementById('board').getBoundingClientRect().toJSON());
    await actions()
      .move({
        x: Math.round(board.left + board.width - 40),
        y: Math.round(board.top + board.height - 120),
        origin: 'viewport',
      })
      .press()
      .release()
      .perform();
    await waitUntil(async () => (await groupRecords())[0].name === 'Secondo', { message: 'kept on a press outside' });
    assert.equal(await undoable(), true);
    await onDisk(dir, (data) => data.groups[0].name === 'Secondo', 'the name on disk');

    // Double clicks inside the frame: the first opens the group with its toast, the second does nothing.
    const f = (await frames())[uuid(931)];
    const spot = { x: Math.round(f.x + f.w - 8), y: Math.round(f.y + f.h - 8) };
    await kit.clearToasts(app);
    for (let i = 0; i < 2; i++) {
      await actions().move({ x: spot.x, y: spot.y, origin: 'viewport' }).doubleClick().perform();
      await sleep(200);
    }
    assert.deepEqual(await kit.toastTexts(app), ['Gruppo "Secondo" aperto — clic fuori per richiuderlo']);
    assert.equal((await frames())[uuid(931)].open, true);
    assert.equal(await app.exec(() => document.querySelectorAll('#board-nodes .node').length), 2, 'no note made');
  });

  test('renaming a label half past the bottom of the board scrolls nothing, so later clicks land where they aim', async () => {
    const [a, b] = [31, 32].map((i) => uuid(i));
    await openBoard({ nodes: [node(a, 60, 100), node(b, 320, 100)], groups: [group(uuid(931), [a, b])] });
    // The view moved so that the board's bottom edge cuts the label in half.
    const spot = await app.run(async () => {
      const viewport = await window.__mod('canvas/board.js');
      const board = document.getElementById('board').getBoundingClientRect();
      const label = document.querySelector('#board-groups .group-label').getBoundingClientRect();
      const { panY } = viewport.getViewport();
      viewport.setViewport({ panY: panY + board.bottom - (label.top + label.height / 2) });
      const moved = document.querySelector('#board-groups .group-label').getBoundingClientRect();
      return { x: Math.round(moved.left + moved.width / 2), y: Math.round(board.bottom - moved.height / 4) };
    });
    await actions().move({ x: spot.x, y: spot.y, origin: 'viewport' }).doubleClick().perform();
    await waitUntil(() => app.exec(() => document.querySelector('.group-label.renaming') !== null), {
      message: 'renaming',
    });
    // The caret and the selection are brought into view a frame later: look after it.
    await app.nextFrame();
    await app.nextFrame();
    const scrolled = () =>
      app.exec(() => {
        const out = [];
        for (let el = document.querySelector('.group-label'); el; el = el.parentElement)
          if (el.scrollTop || el.scrollLeft) out.push(`${el.id || el.className}: ${el.scrollLeft},${el.scrollTop}`);
        return out;
      });
    assert.deepEqual(await scrolled(), [], 'nothing scrolled by the rename');
    await keys('Capitolo', Key.ENTER);
    await waitUntil(async () => (await groupRecords())[0]?.name === 'Capitolo', { message: 'renamed' });
    await app.nextFrame();
    assert.deepEqual(await scrolled(), [], 'nothing scrolled by the typing');
  });

  test('bad records: missing members are skipped, a group of one is dissolved, an odd colour is grey', async () => {
    const [a, b, c] = [21, 22, 23].map((i) => uuid(i));
    const { dir } = await openBoard({
      nodes: [node(a, 100, 100), node(b, 400, 100), node(c, 100, 400)],
      groups: [
        group(uuid(911), [a, uuid(999), b], { color: 'blue' }),
        group(uuid(912), [c, uuid(998)]),
        group(uuid(913), [uuid(997), uuid(996)]),
      ],
    });
    const shown = await frames();
    assert.deepEqual(Object.keys(shown), [uuid(911)]);
    const board = await app.exec(() => document.getElementById('board').getBoundingClientRect().toJSON());
    const f = shown[uuid(911)];
    assert.deepEqual([f.x - board.left, f.y - board.top, f.w, f.h].map(Math.round), [84, 60, 552, 146]);
    const look = await app.exec(() => getComputedStyle(document.querySelector('.group')).borderTopColor);
    assert.equal(look, 'rgba(120, 120, 120, 0.5)');
    assert.deepEqual(
      (await groupRecords()).map((g) => g.id),
      [uuid(911)],
    );
    await onDisk(dir, (data) => data.groups.length === 1, 'the groups of fewer than two gone from disk');
    // Deleting one of the two present members leaves one: the group dissolves.
    await menuEntry(app, await centre(app, b), 'Elimina nota');
    await waitUntil(async () => (await groupRecords()).length === 0, { message: 'dissolved' });
    assert.deepEqual(await frames(), {});
  });

  test('look: frames, labels and the open group in both themes (screenshots beside the binary)', async () => {
    const ids = [31, 32, 33, 34, 35, 36].map((i) => uuid(i));
    await openBoard({
      nodes: [
        node(ids[0], 20, 70, 'Cellula'),
        node(ids[1], 270, 70, 'Membrana'),
        node(ids[2], 20, 210, 'Nucleo'),
        node(ids[3], 560, 70, 'Energia'),
        node(ids[4], 560, 210, 'Fotosintesi'),
        node(ids[5], 300, 400, 'Nota libera'),
      ],
      edges: [
        [ids[2], ids[5]],
        [ids[1], ids[3]],
      ],
      groups: [
        group(uuid(921), ids.slice(0, 3), { name: 'Capitolo 1 — la cellula', color: '200,169,110' }),
        group(uuid(922), ids.slice(3, 5), {
          name: 'Un titolo molto lungo che non entra nella cornice',
          color: '76,175,130',
        }),
      ],
    });
    await app.run(async (id) => {
      const { enterFocus } = await window.__mod('main/groupview.js');
      const { state } = await window.__mod('main/state.js');
      enterFocus(state.projectGroups.find((g) => g.id === id));
    }, uuid(921));
    const css = () =>
      app.exec(() =>
        [...document.querySelectorAll('.group')].map((g) => {
          const s = getComputedStyle(g);
          const l = g.querySelector('.group-label');
          const ls = getComputedStyle(l);
          return {
            border: [s.borderTopStyle, s.borderTopColor],
            fill: s.backgroundColor,
            label: [ls.color, ls.backgroundColor, ls.fontSize, ls.fontWeight, ls.textOverflow, l.offsetHeight],
            cut: l.scrollWidth > l.clientWidth,
            suffix: getComputedStyle(g.querySelector('.group-open')).display,
          };
        }),
      );
    const dark = await css();
    // The engine draws 1.5 as whole device pixels at zoom 1.
    assert.deepEqual(dark[1].border, ['solid', 'rgba(76, 175, 130, 0.5)']);
    assert.equal(dark[1].fill, 'rgba(76, 175, 130, 0.06)');
    assert.deepEqual(dark[1].label.slice(0, 5), [
      'rgb(76, 175, 130)',
      'rgba(76, 175, 130, 0.16)',
      '11px',
      '500',
      'ellipsis',
    ]);
    assert.ok(Math.abs(dark[1].label[5] - 18) <= 1, 'the label about 18 high');
    assert.equal(dark[1].suffix, 'none');
    assert.equal(dark[1].cut, true, 'a long name is cut inside the frame');
    assert.deepEqual(dark[0].border, ['dashed', 'rgba(200, 169, 110, 0.95)']);
    assert.equal(dark[0].fill, 'rgba(200, 169, 110, 0.11)');
    assert.equal(dark[0].suffix, 'inline');
    const dir = path.join(path.dirname(BINARY), 'e2e-screens');
    await app.screenshot(path.join(dir, 'groups-dark.png'));
    await app.exec(() => document.documentElement.setAttribute('data-theme', 'light'));
    await app.screenshot(path.join(dir, 'groups-light.png'));
    await app.exec(() => document.documentElement.setAttribute('data-theme', 'dark'));

    // Renaming: outlined in the tint on the panel colour, the whole name shown.
    await app.run(async (id) => (await window.__mod('canvas/group.js')).renameInline(id), uuid(922));
    const editing = await app.exec(() => {
      const l = document.querySelector('.group-label.renaming');
      const s = getComputedStyle(l);
      return { outline: [s.outlineStyle, s.outlineColor], cut: l.scrollWidth > l.clientWidth, overflow: s.overflow };
    });
    assert.deepEqual(editing.outline, ['solid', 'rgb(76, 175, 130)']);
    assert.equal(editing.cut, false);
    await app.screenshot(path.join(dir, 'groups-renaming.png'));
    await keys(Key.ESCAPE);
  });
});

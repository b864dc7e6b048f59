// The marquee and the overview labels in the real application, with real pointer input.
// WebKitWebDriver drops a held Shift from pointer presses (the press arrives with shiftKey
// false), so the Shift-drag goes through xdotool on the app's own display: keydown shift,
// mousedown, moves, mouseup, keyup. With TRAMELOT_SHOTS set to a folder, screenshots of the
// marquee, the overview and a search are saved there in both themes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil, xOrigin, xdotool } from './harness.js';
import { edgeRecord, openBoard, prepare, shiftClick, uuid } from './boardkit.js';

const { By } = webdriver;
const SHOTS = process.env.TRAMELOT_SHOTS ?? null;
const PROJECT = uuid(1);

const node = (n, x, y, text) => ({
  id: uuid(n),
  projectId: PROJECT,
  x,
  y,
  w: 160,
  h: 70,
  text,
  source: null,
  image: null,
});
const edge = (n, from, to) => edgeRecord(uuid(n), uuid(from), uuid(to));

// One chain (10 → 11 → 12, 10 → 13 → 14) whose only head is "Cellula", and a group of two.
const NODES = [
  node(10, 40, 40, 'Cellula\nla più piccola unità'),
  node(11, 260, 40, 'Membrana'),
  node(12, 480, 40, 'Nucleo'),
  node(13, 40, 200, 'Mitocondrio'),
  node(14, 260, 200, 'Ribosoma'),
  node(15, 40, 380, 'Fotosintesi'),
  node(16, 260, 380, 'Clorofilla'),
];
const EDGES = [edge(20, 10, 11), edge(21, 11, 12), edge(22, 10, 13), edge(23, 13, 14)];
const GROUPS = [
  {
    id: uuid(30),
    projectId: PROJECT,
    name: 'Piante',
    nodeIds: [uuid(15), uuid(16)],
    color: '76,175,130',
    createdAt: 1,
  },
];

describe('marquee and overview labels', () => {
  let app;
  let root;

  const mod = (name) => `import(new URL('app/${name}', location.href).href)`;
  const selected = () => app.run(`async () => (await ${mod('canvas/nodemarks.js')}).selectedIds()`);
  const toScreen = (wx, wy) =>
    app.run(`async () => (await ${mod('canvas/board.js')}).toScreen(${wx}, ${wy})`).then((p) => ({
      x: Math.round(p.x),
      y: Math.round(p.y),
    }));
  const theme = (name) => app.run(`async () => (await ${mod('main/theme.js')}).applyTheme('${name}')`);

  /** Screenshots in both themes, then back to dark, when a folder was given. */
  async function shots(name) {
    if (!SHOTS) return;
    fs.mkdirSync(SHOTS, { recursive: true });
    for (const t of ['dark', 'light']) {
      await theme(t);
      await app.screenshot(path.join(SHOTS, `${name}-${t}.png`));
    }
    await theme('dark');
  }

  /** Moves the real pointer to a point of the page. */
  async function xMove(p, ...then) {
    const o = await xOrigin(app);
    xdotool(app, 'mousemove', o.x + p.x, o.y + p.y, ...then);
  }

  before(async () => {
    root = tempDir('tramelot-e2e-overview-');
    app = await startApp();
    await prepare(app, root);
    await openBoard(app, root, { id: PROJECT, name: 'Mappa', nodes: NODES, edges: EDGES, groups: GROUPS });
  });

  after(async () => {
    try {
      if (app) xdotool(app, 'keyup', 'shift', 'mouseup', '1');
    } catch {
      // nothing held
    }
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('a Shift-drag takes the nodes it touches, live, and only adds to what was selected', async () => {
    // The selection that exists before the gesture: "Ribosoma", by a real Shift+click.
    await shiftClick(app, await toScreen(340, 235));
    await waitUntil(async () => (await selected()).length === 1, { message: 'Ribosoma selected' });
    assert.deepEqual(await selected(), [uuid(14)]);

    const start = await toScreen(20, 20);
    const farCorner = await toScreen(500, 130); // over Cellula, Membrana and Nucleo
    const backCorner = await toScreen(100, 60); // over Cellula only
    await xMove(start, 'keydown', 'shift', 'mousedown', '1');
    await xMove({ x: start.x + 30, y: start.y + 20 });
    await xMove(farCorner);
    await waitUntil(async () => (await selected()).length === 4, { message: 'three nodes taken while pulling' });
    assert.deepEqual(await selected(), [uuid(14), uuid(10), uuid(11), uuid(12)]);

    // The box: in the viewport, outside the world, one pixel of border, spanning the pull.
    const box = await app.exec(() => {
      const el = document.querySelector('.marquee');
      const r = el.getBoundingClientRect();
      return {
        parent: el.parentElement.id,
        border: getComputedStyle(el).borderTopWidth,
        rect: [r.left, r.top, r.width, r.height].map(Math.round),
      };
    });
    assert.equal(box.parent, 'board');
    assert.equal(box.border, '1px');
    assert.deepEqual(box.rect, [start.x, start.y, farCorner.x - start.x, farCorner.y - start.y]);
    assert.equal(await app.exec(() => document.getElementById('board').classList.contains('panning')), false);
    await shots('marquee');

    // Back over one node: the others leave, what was selected before stays.
    await xMove(backCorner);
    await waitUntil(async () => (await selected()).length === 2, { message: 'back over one node' });
    assert.deepEqual(await selected(), [uuid(14), uuid(10)]);

    await xMove(farCorner, 'mouseup', '1', 'keyup', 'shift');
    await waitUntil(() => app.exec(() => !document.querySelector('.marquee')), { message: 'the box removed' });
    assert.deepEqual(await selected(), [uuid(14), uuid(10), uuid(11), uuid(12)], 'the selection stays as last set');
    assert.equal(await app.exec(() => document.getElementById('board-zoom-value').textContent), '100%', 'no pan');

    // A Shift press and release on the empty board without a move changes nothing.
    await shiftClick(app, await toScreen(700, 300));
    await app.nextFrame();
    assert.deepEqual(await selected(), [uuid(14), uuid(10), uuid(11), uuid(12)]);
    assert.equal(await app.exec(() => document.querySelector('.marquee')), null);
  });

  test('zoomed out below 55 % the group and the chain head get 17 px labels over dimmed nodes and edges', async () => {
    const look = () =>
      app.exec(() => {
        const board = document.getElementById('board');
        return {
          zoom: document.getElementById('board-zoom-value').textContent,
          overview: board.classList.contains('overview'),
          edges: getComputedStyle(document.getElementById('board-edges')).opacity,
          nodes: getComputedStyle(document.getElementById('board-nodes')).opacity,
          labels: [...document.querySelectorAll('#board-labels .overview-label')].map((el) => ({
            text: el.textContent,
            kind: el.classList.contains('overview-group') ? 'group' : 'node',
            color: getComputedStyle(el).color,
            height: el.getBoundingClientRect().height,
            top: el.offsetTop, // world units: the layer is laid out before the world's transform
            pointer: getComputedStyle(el).pointerEvents,
          })),
        };
      });
    const zoomOut = await app.driver.findElement(By.id('board-zoom-out'));
    const zoomIn = await app.driver.findElement(By.id('board-zoom-in'));

    await zoomOut.click();
    await zoomOut.click(); // 64 %: still the detailed board
    await app.nextFrame();
    let s = await look();
    assert.equal(s.zoom, '64%');
    assert.deepEqual([s.overview, s.labels.length, s.edges, s.nodes], [false, 0, '1', '1']);

    await zoomOut.click(); // 51 %
    s = await waitUntil(
      async () => {
        const now = await look();
        return now.labels.length ? now : null;
      },
      { message: 'the labels at 51 %' },
    );
    assert.equal(s.zoom, '51%');
    assert.deepEqual(
      s.labels.map((l) => [l.kind, l.text]),
      [
        ['group', 'Piante'],
        ['node', 'Cellula'],
      ],
    );
    assert.equal(s.labels[0].color, 'rgb(76, 175, 130)', "the group's tint");
    // One line at 17 screen px with a line height of 1.15.
    for (const l of s.labels) assert.ok(Math.abs(l.height - 17 * 1.15) < 1, `${l.text}: ${l.height} px high`);
    assert.equal(s.labels[0].pointer, 'none');
    // The first line just above the middle of what each names (Piante's members: y 380 to 450).
    const f = 17 / 1.25 ** -3;
    assert.ok(Math.abs(s.labels[0].top - (415 - f)) <= 1, `Piante at ${s.labels[0].top}`);
    assert.ok(Math.abs(s.labels[1].top - (75 - f)) <= 1, `Cellula at ${s.labels[1].top}`);
    assert.deepEqual([s.overview, s.edges, s.nodes], [true, '0.45', '0.32']);

    await zoomOut.click(); // 41 %: same size on screen once redrawn, at the next frame
    await app.nextFrame();
    s = await waitUntil(
      async () => {
        const now = await look();
        return now.zoom === '41%' ? now : null;
      },
      { message: '41 %' },
    );
    for (const l of s.labels) assert.ok(Math.abs(l.height - 17 * 1.15) < 1, `${l.text} at 41 %: ${l.height} px high`);
    await shots('overview-41');

    // A change of the board with the view standing still is shown: the head's title, edited.
    await app.run(`async () => {
      const nodes = await ${mod('canvas/node.js')};
      const record = nodes.getRecord('${uuid(10)}');
      record.text = 'Cellula vegetale';
      nodes.refresh(record);
      (await ${mod('main/project.js')}).nodeChanged(record);
    }`);
    s = await waitUntil(
      async () => {
        const now = await look();
        return now.labels[1]?.text === 'Cellula vegetale' ? now : null;
      },
      { message: 'the edited title shown' },
    );
    assert.equal(s.zoom, '41%');

    await zoomIn.click();
    await zoomIn.click(); // 64 % again
    s = await waitUntil(
      async () => {
        const now = await look();
        return now.labels.length === 0 ? now : null;
      },
      { message: 'the labels gone' },
    );
    assert.deepEqual([s.zoom, s.overview, s.edges, s.nodes], ['64%', false, '1', '1']);
  });

  test('look: a search with its matches and the current one (screenshots only)', { skip: !SHOTS }, async () => {
    await app.run(`async () => {
      (await ${mod('canvas/nodemarks.js')}).clearSelected();
      (await ${mod('canvas/board.js')}).setViewport({ panX: 0, panY: 0, zoom: 1 });
    }`);
    const field = await app.driver.findElement(By.id('search-field'));
    await field.click();
    await app.driver.actions().sendKeys('os').perform();
    await waitUntil(() => app.exec(() => document.getElementById('search-count').textContent === '1/2'), {
      message: 'two matches',
    });
    await shots('search');
  });
});

// Edges in the real web view, driven by real pointer input through WebDriver actions (a secondary
// click goes through xdotool: WebKitWebDriver delivers it as a primary one). The module is
// mounted on a small board of its own in the page, so that its behaviour is seen without the
// controller: plain boxes for nodes under a world container with a zoom, and the hooks recorded
// into a log.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startApp, waitUntil, xClick } from './harness.js';
import * as kit from './boardkit.js';
import { EDGE_STYLE } from '../../src/app/model.js';

const ZOOM = 2;
const box = (id, x, y, w = 160, h = 60) => ({ id, x, y, w, h });
const style = (o = {}) => ({ ...EDGE_STYLE, ...o });
const edge = (id, from, to, s = {}, extra = {}) => ({
  id,
  from,
  to,
  style: style(s),
  anchorFrom: null,
  anchorTo: null,
  ...extra,
});

// World layout (zoom 2 on screen): a and b side by side, c under a, d far right.
const NODES = [box('a', 60, 60), box('b', 400, 60), box('c', 60, 260), box('d', 560, 260)];

/**
 * Mounts the edge module on a board of its own, above the application's screens: a world
 * container scaled by `zoom`, the edge surface, then plain boxes for the nodes over it.
 */
function mount(app, { nodes = NODES, edges, zoom = ZOOM }) {
  return app.run(
    async (nodes, edges, zoom) => {
      const mod = await import(new URL('app/canvas/edge.js', location.href).href);
      window.__fx?.abort.abort();
      document.getElementById('fx')?.remove();
      const host = document.createElement('div');
      host.id = 'fx';
      host.style.cssText = 'position:fixed;inset:0;z-index:50;background:var(--bg);overflow:hidden';
      host.innerHTML =
        `<div class="fx-world" style="position:absolute;left:0;top:0;transform-origin:0 0;transform:scale(${zoom})">` +
        '<svg class="board-layer"></svg><div class="fx-nodes" style="position:absolute;left:0;top:0"></div></div>';
      document.body.append(host);
      const byId = new Map(nodes.map((n) => [n.id, n]));
      for (const n of nodes) {
        const el = document.createElement('div');
        el.style.cssText = `position:absolute;left:${n.x}px;top:${n.y}px;width:${n.w}px;height:${n.h}px;background:var(--bg3);border:1px solid var(--border);border-radius:8px`;
        host.querySelector('.fx-nodes').append(el);
      }
      const log = [];
      // What reaches the board under the edges: presses and double clicks that were not stopped.
      for (const type of ['pointerdown', 'dblclick', 'contextmenu'])
        host.addEventListener(type, () => log.push([type]));
      const abort = new AbortController();
      window.__fx = { mod, byId, log, abort };
      mod.initEdges(host.querySelector('svg'), (id) => byId.get(id) ?? null, {
        onChange: (r) => log.push(['change', r.id, JSON.parse(JSON.stringify(r))]),
        onContextMenu: (r, x, y) => log.push(['menu', r.id, x, y]),
        getZoom: () => zoom,
        toWorld: (x, y) => ({ x: x / zoom, y: y / zoom }),
        signal: abort.signal,
      });
      mod.addEdges(edges);
      return true;
    },
    nodes,
    edges,
    zoom,
  );
}

describe('edges', () => {
  let app;
  const actions = () => app.driver.actions({ async: true });
  const log = () => app.exec(() => window.__fx.log.splice(0));
  const record = (id) => app.exec((id) => JSON.parse(JSON.stringify(window.__fx.mod.getRecord(id))), id);
  const at = (wx, wy, zoom = ZOOM) => ({ x: Math.round(wx * zoom), y: Math.round(wy * zoom) });
  /** Press at a screen point, move by (dx, dy) in steps, release. */
  const drag = (p, dx, dy) => kit.drag(app, p, dx, dy);

  before(async () => {
    app = await startApp();
    await kit.prepare(app);
  });
  after(() => app?.close());

  test('a handle moves its end only past 4 screen px, divided by the zoom, and reports once at the end', async () => {
    await mount(app, { edges: [edge('ab', 'a', 'b')] });
    // The `from` handle sits on a's right middle, world (220, 90); its outer half is free of the box.
    const handle = at(222, 90);
    await drag(handle, 0, 3);
    assert.equal((await record('ab')).anchorFrom, null, 'a 3 px press is a click');
    assert.deepEqual(await log(), [], 'a click reports nothing and does not reach the board');

    // Right after the click: the platform counts this press as the second click of a double
    // click, which must not undo the drag it makes.
    await drag(handle, 0, 40); // 20 world units down at zoom 2: inside a, nearest its right side
    const moved = await record('ab');
    assert.ok(Math.abs(moved.anchorFrom.t - 210 / 440) < 1e-9, JSON.stringify(moved.anchorFrom));
    assert.equal(moved.anchorTo, null);
    assert.deepEqual(await log(), [['change', 'ab', moved]]);
    const d = await app.exec(() => document.querySelector('.edge-line[data-id="ab"]').getAttribute('d'));
    assert.match(d, /^M220 110 C/, 'the curve leaves from the new point');
  });

  test('a double click on a handle resets a placed end and never reaches the board', async () => {
    await mount(app, { edges: [edge('ab', 'a', 'b', {}, { anchorFrom: { t: 0.1 } })] });
    // The placed `from` end on a's top side (t 0.1 of 440 → 44 along it) and the automatic `to` end.
    const placed = at(104, 59);
    const automatic = at(398, 90);
    await actions().move({ x: automatic.x, y: automatic.y, origin: 'viewport' }).doubleClick().perform();
    assert.deepEqual(await log(), [], 'an automatic end reports nothing');
    await actions().move({ x: placed.x, y: placed.y, origin: 'viewport' }).doubleClick().perform();
    const r = await record('ab');
    assert.equal(r.anchorFrom, null);
    assert.deepEqual(await log(), [['change', 'ab', r]]);
  });

  test('the pointer on an edge draws it 3 wide with its caps and lights its own handles only', async () => {
    await mount(app, { edges: [edge('ab', 'a', 'b', { width: 4 }), edge('ac', 'a', 'c')] });
    // Per edge: line width, cursor over its hit line, and whether its handles and caps are drawn
    // again on top (the hot paths), with the caps' fill there.
    const look = () =>
      app.exec(() => {
        const { mod } = window.__fx;
        const [hotCaps, hotHandles] = ['.edge-caps', '.edge-handles.hot'].map((css) =>
          document.querySelector(`#fx svg > ${css}`),
        );
        return mod.edgeDrawings().map((e) => {
          const line = document.querySelector(`.edge-line[data-id="${e.id}"]`);
          const discs = e.d
            .match(/^M(\S+) (\S+)/)
            .slice(1)
            .map(Number);
          return [
            getComputedStyle(line).strokeWidth,
            getComputedStyle(line.nextElementSibling).cursor,
            (hotHandles.getAttribute('d') ?? '').includes(`M${discs[0] - 6} ${discs[1]}a6`),
            hotCaps.getAttribute('d') || null,
          ];
        });
      });
    const arrow = (w) => `M400 90L${400 - 5 * w} ${90 + 2.5 * w}L${400 - 5 * w} ${90 - 2.5 * w}Z`;
    const acIdle = ['2px', 'pointer', false];
    const mid = at(310, 90);
    await actions()
      .move({ x: mid.x, y: mid.y + 8, origin: 'viewport' })
      .perform(); // inside the 20-wide hit line
    assert.deepEqual(await look(), [
      ['3px', 'pointer', true, arrow(3)],
      [...acIdle, arrow(3)],
    ]);
    // On a handle the edge lights its handles with an open hand, and the line keeps its width.
    const handle = at(398, 90);
    await actions().move({ x: handle.x, y: handle.y, origin: 'viewport' }).perform();
    assert.deepEqual(await look(), [
      ['4px', 'grab', true, null],
      [...acIdle, null],
    ]);
    await actions().move({ x: 5, y: 790, origin: 'viewport' }).perform();
    assert.deepEqual(await look(), [
      ['4px', 'pointer', false, null],
      [...acIdle, null],
    ]);
    // The caps of an edge not under the pointer stay in their batch, at its own width.
    const batched = await app.exec(() =>
      [...document.querySelectorAll('#fx .edge-caps-layer path')].map((p) => p.getAttribute('d')).join(''),
    );
    assert.ok(batched.includes(arrow(4)) && batched.includes('M140 260L135 250L145 250Z'), batched);
  });

  test('a press on the line reaches the board (which pans) and a secondary click opens the edge menu', async () => {
    await mount(app, { edges: [edge('ab', 'a', 'b')] });
    const mid = at(310, 90);
    await actions().move({ x: mid.x, y: mid.y, origin: 'viewport' }).press().release().perform();
    assert.deepEqual(await log(), [['pointerdown']]);
    await xClick(app, mid.x, mid.y + 5, { button: 3 });
    const seen = await waitUntil(
      async () => {
        const l = await log();
        return l.length ? l : null;
      },
      { message: 'the context menu hook' },
    );
    assert.deepEqual(
      seen.filter(([type]) => type !== 'pointerdown'),
      [['menu', 'ab', mid.x, mid.y + 5]],
    );
    assert.equal(await app.exec(() => document.querySelector('.menu, .inspector')), null, 'no platform or other menu');
  });

  test('moving a node redraws only its own edges, and an edge whose node is gone keeps its drawing', async () => {
    const edges = [edge('ab', 'a', 'b'), edge('ac', 'a', 'c'), edge('bd', 'b', 'd'), edge('cd', 'c', 'd')];
    await mount(app, { edges });
    const touched = await app.run(async () => {
      const { mod, byId } = window.__fx;
      const seen = new Set();
      // Each edge is four sibling paths, the line first: name a change by the line before it.
      const idOf = (el) => {
        while (!el.classList.contains('edge-line')) el = el.previousElementSibling;
        return el.dataset.id;
      };
      const watch = new MutationObserver((rs) => rs.forEach((r) => seen.add(idOf(r.target))));
      watch.observe(document.querySelector('#fx svg .edge-items'), { attributes: true, subtree: true });
      byId.get('a').y += 30;
      mod.updateFor('a');
      await new Promise((r) => setTimeout(r));
      watch.disconnect();
      return [...seen].sort();
    });
    assert.deepEqual(touched, ['ab', 'ac']);

    const kept = await app.exec(() => {
      const { mod, byId } = window.__fx;
      const line = () => document.querySelector('.edge-line[data-id="bd"]').getAttribute('d');
      const before = line();
      byId.delete('d');
      byId.get('b').x += 100;
      mod.update('bd');
      mod.updateAll();
      return [before, line(), mod.allRecords().map((r) => r.id)];
    });
    assert.equal(kept[1], kept[0]);
    assert.deepEqual(kept[2], ['ab', 'ac', 'bd', 'cd']);
  });

  test('odd records draw what they can and stay in the records', async () => {
    const edges = [
      edge('x1', 'a', 'b', { color: 'url(https://example.org/p.svg#x)', dash: 'wavy', capEnd: 'diamond', width: -3 }),
      edge('x2', 'a', 'ghost'),
      edge('x3', 'c', 'd', {}, { anchorFrom: { t: 'top' } }),
      edge('x3', 'a', 'c'),
      { id: 'x4', from: 'b', to: 'd' },
      null,
    ];
    await mount(app, { edges });
    const drawn = await app.exec(() =>
      [...document.querySelectorAll('#fx .edge-line')].map((line) => [
        line.dataset.id,
        line.hasAttribute('d'),
        getComputedStyle(line).stroke,
      ]),
    );
    const grey = 'rgb(90, 100, 128)'; // the default colour, var(--text3) of the dark theme
    assert.deepEqual(drawn, [
      ['x1', true, grey],
      ['x2', false, grey],
      ['x3', true, grey],
      ['x3', true, grey],
      ['x4', true, grey],
    ]);
    const looks = await app.exec(() =>
      window.__fx.mod.edgeDrawings().map((e) => [e.id, e.color, e.width, e.dash, e.capStart, e.capEnd]),
    );
    assert.deepEqual(looks, [
      ['x1', 'var(--text3)', 2, 'solid', 'none', 'arrow'],
      ['x3', 'var(--text3)', 2, 'solid', 'none', 'arrow'],
      ['x3', 'var(--text3)', 2, 'solid', 'none', 'arrow'],
      ['x4', 'var(--text3)', 2, 'solid', 'none', 'arrow'],
    ]);
    const kept = await app.exec(() =>
      window.__fx.mod.allRecords().map((r) => [r.id, r.anchorFrom ?? null, r.style?.color ?? null]),
    );
    assert.deepEqual(kept, [
      ['x1', null, 'url(https://example.org/p.svg#x)'],
      ['x2', null, 'var(--text3)'],
      ['x3', { t: 'top' }, 'var(--text3)'],
      ['x3', null, 'var(--text3)'],
      ['x4', null, null],
    ]);
    // Nothing on the page names an outside address.
    assert.equal(await app.exec(() => document.getElementById('fx').innerHTML.includes('example.org')), false);
  });

  test('caps take the colour of their line and follow its style when it changes', async () => {
    await mount(app, { edges: [edge('ab', 'a', 'b', { color: '#5b8dd9', capStart: 'arrow', capEnd: 'circle' })] });
    // Where the caps are drawn: the fill of each batched path holding them.
    const caps = () =>
      app.exec(() => {
        const { caps } = window.__fx.mod.edgeDrawings()[0];
        const paths = [...document.querySelectorAll('#fx .edge-caps-layer path')].filter((p) =>
          p.getAttribute('d').includes(caps),
        );
        return [caps, paths.map((p) => getComputedStyle(p).fill)];
      });
    assert.deepEqual(await caps(), [
      'M220 90L230 85L230 95Z' + 'M396.8 90a3.2 3.2 0 1 1 6.4 0a3.2 3.2 0 1 1 -6.4 0Z',
      ['rgb(91, 141, 217)'],
    ]);
    await app.exec(() => {
      const r = window.__fx.mod.getRecord('ab');
      Object.assign(r.style, { color: 'var(--text)', capStart: 'none', capEnd: 'square', width: 1 });
      window.__fx.mod.applyStyle(r);
    });
    const lineColor = await app.exec(() => getComputedStyle(document.querySelector('.edge-line[data-id="ab"]')).stroke);
    assert.deepEqual(await caps(), ['M401.44 91.44L398.56 91.44L398.56 88.56L401.44 88.56Z', [lineColor]]);
    assert.equal(
      await app.exec(() => document.querySelectorAll('#fx .edge-caps-layer path').length),
      1,
      'the old caps are gone',
    );
  });

  test('the ghost runs from the side facing the pointer to the pointer', async () => {
    await mount(app, { edges: [] });
    const d = await app.run(async () => {
      const { byId } = window.__fx;
      const ghost = await import(new URL('app/canvas/edgeghost.js', location.href).href);
      ghost.moveGhost(byId.get('a'), 0, 0); // no ghost shown: nothing
      ghost.showGhost();
      ghost.moveGhost(byId.get('a'), 100, -200); // up and a little left of a's centre (140, 90)
      const path = document.querySelector('.edge-ghost').getAttribute('d');
      const arrow = document.querySelector('.edge-ghost-cap').getAttribute('d');
      ghost.hideGhost();
      return [path, arrow.startsWith('M100 -200L'), document.querySelector('.edge-ghost, .edge-ghost-cap')];
    });
    assert.deepEqual(d, ['M140 60 L100 -200', true, null]);
  });
});

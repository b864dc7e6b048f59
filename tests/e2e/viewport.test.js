// The board viewport in the real application: wheel, Shift+wheel (through GTK's own handling of
// a real X wheel), Ctrl+wheel, drag pan, the toolbar, the cursors and a two-finger pinch. One
// app for the whole file; each test starts from a view it sets itself.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { display, startApp, tempDir, waitUntil } from './harness.js';
import { openProject, prepare, writeProject } from './boardkit.js';

const { Origin } = webdriver;

const P = '33333333-3333-4333-8333-333333333333';

describe('board viewport', () => {
  let app;
  let root;

  const board = () =>
    app.run(async () => {
      const b = await import(new URL('app/canvas/board.js', location.href).href);
      return { view: b.getViewport(), rect: document.getElementById('board').getBoundingClientRect().toJSON() };
    });
  const setView = (v) =>
    app.run(async (next) => {
      const b = await import(new URL('app/canvas/board.js', location.href).href);
      b.setViewport(next);
      return true;
    }, v);
  const toWorld = (x, y) =>
    app.run(
      async (cx, cy) => {
        const b = await import(new URL('app/canvas/board.js', location.href).href);
        return b.toWorld(cx, cy);
      },
      x,
      y,
    );
  const close = (a, b, msg) => assert.ok(Math.abs(a - b) < 1e-6, `${msg}: ${a} vs ${b}`);

  /** A point of the empty board, in page coordinates, away from the floating toolbar. */
  async function spot(fx = 0.6, fy = 0.4) {
    const { rect } = await board();
    return { x: Math.round(rect.left + rect.width * fx), y: Math.round(rect.top + rect.height * fy) };
  }

  before(async () => {
    root = tempDir('tramelot-e2e-viewport-');
    writeProject(root, { id: P, name: 'Vista', splitRatio: 0.4 });
    app = await startApp();
    app.setDialogAnswer(root);
    await prepare(app, root);
    await openProject(app, P);
    await waitUntil(() => app.exec(() => !document.getElementById('work').hidden), { message: 'the work screen' });
    // The board's controller wires the viewport at start-up; until it does, the test does.
    await app.run(async () => {
      if (document.getElementById('board-world').style.transform) return true;
      const b = await import(new URL('app/canvas/board.js', location.href).href);
      b.initBoard(document.getElementById('board'), document.getElementById('board-world'), {});
      return true;
    });
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  // Real X wheel notches through GTK (WebKitWebDriver's wheel source keeps a running position
  // between action sequences and sends back-and-forth deltas without Ctrl, so it cannot stand
  // for a wheel here). One notch is ±86 px vertically.
  async function wheel(p, button, modifier) {
    const env = { ...process.env, DISPLAY: await display() };
    const xdotool = (...args) => promisify(execFile)('xdotool', args, { env });
    const [win] = (await xdotool('search', '--onlyvisible', '--pid', String(app.pid), '.*')).stdout.trim().split('\n');
    const count = () =>
      app.exec(() => {
        if (window.__wheelCount === undefined) {
          window.__wheelCount = 0;
          document.addEventListener('wheel', () => window.__wheelCount++, true);
        }
        return window.__wheelCount;
      });
    const before = await count();
    await xdotool('mousemove', '--window', win, String(p.x), String(p.y));
    // A notch right after the pointer enters the window may not be delivered at all: send
    // another only when none arrived.
    for (let attempt = 0; attempt < 5 && (await count()) === before; attempt++) {
      if (modifier) await xdotool('keydown', modifier);
      await xdotool('click', String(button));
      if (modifier) await xdotool('keyup', modifier);
      await new Promise((r) => setTimeout(r, 600));
    }
    assert.equal(await count(), before + 1, 'one wheel event');
  }

  test('the wheel pans by its deltas, Ctrl+wheel zooms about the pointer', async () => {
    await setView({ panX: 10, panY: 20, zoom: 1 });
    const p = await spot();
    await wheel(p, 5);
    await waitUntil(async () => (await board()).view.panY !== 20, { message: 'a vertical pan' });
    assert.deepEqual((await board()).view, { panX: 10, panY: 20 - 86, zoom: 1 });

    const under = await toWorld(p.x, p.y);
    await wheel(p, 4, 'ctrl');
    await waitUntil(async () => (await board()).view.zoom !== 1, { message: 'a zoom step' });
    close((await board()).view.zoom, 1.1, 'one step per event');
    const after = await toWorld(p.x, p.y);
    close(after.x, under.x, 'world x under the pointer');
    close(after.y, under.y, 'world y under the pointer');
    const { view } = await board();
    // The one transform on the world container carries the view.
    const m = await app.exec(() => {
      const t = new DOMMatrix(getComputedStyle(document.getElementById('board-world')).transform);
      return [t.a, t.d, t.e, t.f];
    });
    [view.zoom, view.zoom, view.panX, view.panY].forEach((v, i) =>
      assert.ok(Math.abs(m[i] - v) < 1e-3, `${m} vs ${JSON.stringify(view)}`),
    );
    await wheel(p, 5, 'ctrl');
    await waitUntil(async () => (await board()).view.zoom !== view.zoom, { message: 'a zoom step out' });
    close((await board()).view.zoom, 1, 'back to 1');
  });

  test('Shift + a real vertical wheel pans horizontally', async () => {
    // GTK hands the page a horizontal delta already (see the host notes); the board must not
    // turn it back into a vertical pan.
    await setView({ panX: 0, panY: 0, zoom: 1 });
    await wheel(await spot(), 5, 'shift');
    await waitUntil(async () => (await board()).view.panX !== 0, { message: 'a horizontal pan' });
    assert.deepEqual((await board()).view, { panX: -86, panY: 0, zoom: 1 });
  });

  test('dragging the empty board moves the world with the hand at any zoom; the toolbar does not pan', async () => {
    await setView({ panX: 0, panY: 0, zoom: 2.5 });
    const p = await spot(0.5, 0.5);
    const seen = await app.run(() => {
      window.__cursors = [];
      const board = document.getElementById('board');
      const record = () => window.__cursors.push(getComputedStyle(board).cursor);
      record();
      const pressed = (e) => {
        if (!e.buttons) return;
        record();
        board.removeEventListener('pointermove', pressed);
      };
      board.addEventListener('pointermove', pressed);
      return true;
    });
    assert.ok(seen);
    await app.driver
      .actions()
      .move({ x: p.x, y: p.y, origin: Origin.VIEWPORT })
      .press()
      .move({ x: p.x + 60, y: p.y + 20, origin: Origin.VIEWPORT })
      .move({ x: p.x + 100, y: p.y - 40, origin: Origin.VIEWPORT })
      .release()
      .perform();
    const { view } = await board();
    assert.deepEqual([view.panX, view.panY, view.zoom], [100, -40, 2.5]);
    assert.deepEqual(await app.exec(() => window.__cursors), ['grab', 'grabbing']);
    assert.equal(await app.exec(() => document.getElementById('board').classList.contains('panning')), false);

    // A drag that starts on the floating toolbar is not a pan.
    const t = await app.exec(() =>
      document.getElementById('help-btn').closest('.board-toolbar').getBoundingClientRect().toJSON(),
    );
    await app.driver
      .actions()
      .move({ x: Math.round(t.left + 2), y: Math.round(t.top + 2), origin: Origin.VIEWPORT })
      .press()
      .move({ x: Math.round(t.left + 80), y: Math.round(t.top - 80), origin: Origin.VIEWPORT })
      .release()
      .perform();
    assert.deepEqual((await board()).view, view);
  });

  test('select mode shows the plain arrow over the board', async () => {
    const cursor = () => app.exec(() => getComputedStyle(document.getElementById('board')).cursor);
    assert.equal(await cursor(), 'grab');
    await app.driver.findElement(webdriver.By.id('mode-select')).click();
    assert.equal(await cursor(), 'default');
    await app.driver.findElement(webdriver.By.id('mode-edit')).click();
    assert.equal(await cursor(), 'grab');
  });

  test('two fingers pinch about their first midpoint; lifting one goes on as a pan without a jump', async () => {
    // WebKitWebDriver delivers touch sources as mouse pointers, so the fingers are dispatched
    // from the page as touch pointer events with their own ids.
    await setView({ panX: 0, panY: 0, zoom: 1 });
    const p = await spot(0.5, 0.5);
    const result = await app.run(
      async (cx, cy) => {
        const b = await import(new URL('app/canvas/board.js', location.href).href);
        const el = document.getElementById('board');
        const fire = (type, id, x, y) =>
          el.dispatchEvent(
            new PointerEvent(type, {
              bubbles: true,
              cancelable: true,
              pointerId: id,
              pointerType: 'touch',
              isPrimary: id === 11,
              button: type === 'pointermove' ? -1 : 0,
              buttons: type === 'pointerup' ? 0 : 1,
              clientX: x,
              clientY: y,
            }),
          );
        const out = {};
        const mid = b.toWorld(cx, cy);
        fire('pointerdown', 11, cx - 50, cy);
        fire('pointerdown', 12, cx + 50, cy);
        // Spread to three times the distance: zoom 3, the midpoint's world point stays.
        fire('pointermove', 11, cx - 150, cy);
        fire('pointermove', 12, cx + 150, cy);
        out.spread = b.getViewport();
        out.midAfter = b.toScreen(mid.x, mid.y);
        // Further still: capped at 3, the midpoint still in place.
        fire('pointermove', 12, cx + 400, cy);
        out.capped = b.getViewport();
        // Both fingers moved together by (30, 30): the distance is unchanged, nothing moves.
        fire('pointermove', 11, cx - 120, cy + 30);
        fire('pointermove', 12, cx + 430, cy + 30);
        out.parallel = b.getViewport();
        // Lift the first: the second pans from where it is.
        fire('pointerup', 11, cx - 120, cy + 30);
        out.lifted = b.getViewport();
        fire('pointermove', 12, cx + 440, cy + 50);
        out.panned = b.getViewport();
        fire('pointerup', 12, cx + 440, cy + 50);
        out.panning = el.classList.contains('panning');
        return out;
      },
      p.x,
      p.y,
    );
    assert.equal(result.spread.zoom, 3);
    close(result.midAfter.x, p.x, 'midpoint x');
    close(result.midAfter.y, p.y, 'midpoint y');
    assert.deepEqual(result.capped, result.spread);
    assert.deepEqual(result.parallel, result.spread);
    assert.deepEqual(result.lifted, result.spread, 'no jump when a finger lifts');
    assert.deepEqual(result.panned, { ...result.spread, panX: result.spread.panX + 10, panY: result.spread.panY + 20 });
    assert.equal(result.panning, false);
  });
});

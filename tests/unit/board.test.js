// The viewport module against a stand-in viewport element: what it reports, and its pan and pinch
// state machine fed with pointer events. The real element and real input are covered end to end.
import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as board from '../../src/app/canvas/board.js';

// Presses inside the world are told apart from presses elsewhere by element type.
globalThis.Element ??= class Element {};

/** A viewport at (left, top) of width × height that records its listeners. */
function fakeViewport(left, top, width, height) {
  const listeners = {};
  const classes = new Set();
  return {
    listeners,
    classes,
    captured: new Set(),
    getBoundingClientRect: () => ({ left, top, width, height, right: left + width, bottom: top + height }),
    addEventListener(type, fn) {
      listeners[type] = fn;
    },
    setPointerCapture(id) {
      if (id === 99) throw new Error('refused');
      this.captured.add(id);
    },
    classList: { toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)) },
    fire(type, e) {
      listeners[type]({ target: this, button: 0, shiftKey: false, ctrlKey: false, preventDefault() {}, ...e });
    },
  };
}

let vp;
let world;
let reports;

beforeEach(() => {
  vp = fakeViewport(100, 50, 1000, 700);
  world = { style: {}, contains: () => false };
  reports = [];
  board.initBoard(vp, world, { onViewportChange: (v) => reports.push(v) });
});

const down = (id, x, y, extra) => vp.fire('pointerdown', { pointerId: id, clientX: x, clientY: y, ...extra });
const move = (id, x, y) => vp.fire('pointermove', { pointerId: id, clientX: x, clientY: y });
const up = (id) => vp.fire('pointerup', { pointerId: id });

describe('viewport operations', () => {
  it('notifies on every setViewport, even unchanged, with fresh records', () => {
    board.setViewport({});
    board.setViewport({ panX: 5 });
    assert.deepEqual(reports, [
      { panX: 0, panY: 0, zoom: 1 },
      { panX: 5, panY: 0, zoom: 1 },
    ]);
    reports[1].zoom = 2;
    assert.equal(board.getZoom(), 1);
    assert.equal(world.style.transform, 'translate(5px, 0px) scale(1)');
  });

  it('stops at the zoom limits silently: five zoomIn reach 3, a sixth reports nothing', () => {
    for (let i = 0; i < 6; i++) board.zoomIn();
    assert.equal(reports.length, 5);
    assert.equal(board.getZoom(), 3);
    board.zoomOut();
    assert.equal(board.getZoom(), 2.4);
    board.setZoom(0.001);
    board.setZoom(0.01);
    assert.equal(board.getZoom(), 0.2);
    assert.equal(reports.length, 7);
  });

  it('converts through the viewport position read at each call', () => {
    board.setViewport({ panX: 40, panY: -10, zoom: 2 });
    assert.deepEqual(board.toScreen(30, 20), { x: 100 + 100, y: 50 + 30 });
    assert.deepEqual(board.toWorld(200, 80), { x: 30, y: 20 });
    assert.deepEqual(board.centerWorld(), { x: (500 - 40) / 2, y: (350 + 10) / 2 });
    // Zooming about a screen point keeps the world point under it.
    board.setZoom(3, 200, 80);
    assert.deepEqual(board.toWorld(200, 80), { x: 30, y: 20 });
  });

  it('frames, centres and tests visibility in the viewport', () => {
    board.fitTo({ x: 1000, y: 1000, w: 220, h: 90 });
    assert.deepEqual(board.getViewport(), { panX: 500 - 1110 * 3, panY: 350 - 1045 * 3, zoom: 3 });
    assert.equal(board.isRectVisible({ x: 1000, y: 1000, w: 220, h: 90 }), true);
    board.fitTo(null);
    board.fitTo({ x: 0, y: 0, w: 0, h: 10 });
    assert.equal(reports.length, 1, 'an empty rectangle changes nothing');

    board.centerOn(-20, 40);
    assert.deepEqual(board.toScreen(-20, 40), { x: 100 + 500, y: 50 + 350 });
    assert.equal(board.getZoom(), 3);

    board.setViewport({ panX: 0, panY: 0, zoom: 1 });
    assert.equal(board.isRectVisible({ x: 10, y: 300, w: 100, h: 50 }), false);
    assert.equal(board.isRectVisible({ x: 24, y: 300, w: 100, h: 50 }), true);
  });

  it('counts the border line itself as over the board', () => {
    const cases = [
      [100, 50, true],
      [1100, 750, true],
      [600, 400, true],
      [99.5, 400, false],
      [600, 750.5, false],
    ];
    for (const [x, y, want] of cases) assert.equal(board.isOverBoard(x, y), want, `${x},${y}`);
  });
});

describe('pan and pinch', () => {
  it('pans by the screen movement, not divided by the zoom, and shows the closed hand', () => {
    board.setViewport({ panX: 10, panY: 10, zoom: 2.5 });
    down(1, 500, 400);
    assert.ok(vp.classes.has('panning'));
    move(1, 550, 380);
    move(1, 600, 300);
    assert.deepEqual(board.getViewport(), { panX: 110, panY: -90, zoom: 2.5 });
    up(1);
    assert.ok(!vp.classes.has('panning'));
    move(1, 900, 900);
    assert.equal(board.getViewport().panX, 110, 'moves after the release are ignored');
  });

  it('takes only a plain primary press on the empty board', () => {
    const node = new Element();
    node.closest = (sel) => (sel === '.board-nodes' ? node : null);
    const edge = new Element();
    edge.closest = () => null;
    world.contains = (t) => t === node || t === edge;
    const toolbar = new Element();
    for (const extra of [{ button: 2 }, { shiftKey: true }, { target: node }, { target: toolbar }]) {
      down(1, 500, 400, extra);
      move(1, 600, 500);
      up(1);
    }
    assert.deepEqual(board.getViewport(), { panX: 0, panY: 0, zoom: 1 });
    // An edge line lies in the world outside the node layer: a press on it pans.
    down(2, 500, 400, { target: edge });
    move(2, 520, 400);
    up(2);
    assert.equal(board.getViewport().panX, 20);
  });

  it('pans even when the pointer capture is refused', () => {
    down(99, 0, 0);
    move(99, 7, 8);
    up(99);
    assert.deepEqual(board.getViewport(), { panX: 7, panY: 8, zoom: 1 });
  });

  it('pinches about the first midpoint, clamped, and hands over to a pan without a jump', () => {
    board.setViewport({ panX: 30, panY: 20, zoom: 1 });
    down(1, 400, 300);
    move(1, 410, 300); // a little pan first
    down(2, 600, 300); // pinch snapshot: distance 190, midpoint (505, 300)
    assert.ok(!vp.classes.has('panning'));
    const mid = board.toWorld(505, 300);
    move(2, 980, 300); // distance 570: zoom 3
    assert.equal(board.getZoom(), 3);
    assert.deepEqual(board.toWorld(505, 300), mid);
    move(2, 2000, 300); // beyond the limit: still 3, midpoint fixed
    assert.deepEqual(board.toWorld(505, 300), mid);
    const atLimit = board.getViewport();
    move(1, 440, 350);
    move(2, 2030, 350); // both fingers together: same distance, no pan
    assert.deepEqual(board.getViewport(), atLimit);

    up(1);
    assert.ok(vp.classes.has('panning'));
    assert.deepEqual(board.getViewport(), atLimit, 'no jump');
    move(2, 2040, 330);
    assert.deepEqual(board.getViewport(), { ...atLimit, panX: atLimit.panX + 10, panY: atLimit.panY - 20 });
    vp.fire('pointercancel', { pointerId: 2 });
    assert.ok(!vp.classes.has('panning'));
  });

  it('goes on pinching with the two fingers left when a third lifts', () => {
    down(1, 100, 100);
    down(2, 300, 100);
    down(3, 200, 400);
    up(1); // fingers 2 and 3 remain: measured afresh, nothing jumps
    assert.deepEqual(board.getViewport(), { panX: 0, panY: 0, zoom: 1 });
    const d = Math.hypot(100, 300);
    move(3, 300, 100 + 2 * d); // distance doubles
    assert.ok(Math.abs(board.getZoom() - 2) < 1e-9);
  });
});

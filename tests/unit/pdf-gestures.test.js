// The pan of the PDF pane when the pane cannot capture the pointer: the release and the moves
// then land wherever the pointer is, and the pan must still end.
import { describe, it, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { initGestures } from '../../src/app/pdf/gestures.js';

/** A pane that refuses pointer capture, with the little of an element the gestures touch. */
function fakePane() {
  const pane = new EventTarget();
  const classes = new Set();
  Object.assign(pane, {
    scrollLeft: 0,
    scrollTop: 100,
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) },
    setPointerCapture() {
      throw new Error('refused');
    },
    hasPointerCapture: () => false,
    getBoundingClientRect: () => ({ left: 0, top: 0, width: 400, height: 600 }),
  });
  return pane;
}

/** @param {string} type @param {object} fields */
const pointer = (type, fields = {}) =>
  Object.assign(new Event(type), {
    pointerType: 'mouse',
    pointerId: 1,
    button: 0,
    buttons: 1,
    clientX: 50,
    clientY: 50,
    ...fields,
  });

describe('panning the PDF pane without pointer capture', () => {
  let ac;
  let pane;
  beforeEach(() => {
    globalThis.window = new EventTarget();
    ac = new AbortController();
    pane = fakePane();
    initGestures(pane, {
      isOpen: () => true,
      zoom: () => 1,
      setZoom: () => {},
      pageAt: () => null, // a press on the margin pans
      inSelection: () => false,
      updateVisible: () => {},
      signal: ac.signal,
    });
  });
  afterEach(() => {
    ac.abort();
    delete globalThis.window;
  });

  // How the pan ends → where that event lands
  const endings = [
    ['a release off the pane', () => window.dispatchEvent(pointer('pointerup', { buttons: 0 }))],
    ['a cancel off the pane', () => window.dispatchEvent(pointer('pointercancel', { buttons: 0 }))],
    [
      'a move with no button left (released outside the window)',
      () => window.dispatchEvent(pointer('pointermove', { buttons: 0, clientY: 20 })),
    ],
    ['the window losing the pointer', () => window.dispatchEvent(new Event('blur'))],
  ];
  for (const [name, end] of endings) {
    it(`moves with the pointer anywhere and ends on ${name}`, () => {
      pane.dispatchEvent(pointer('pointerdown'));
      assert.ok(pane.classList.contains('panning'));
      window.dispatchEvent(pointer('pointermove', { clientY: 30 }));
      assert.equal(pane.scrollTop, 120, 'a move off the pane still pans');
      end();
      assert.equal(pane.classList.contains('panning'), false);
      window.dispatchEvent(pointer('pointermove', { clientY: 0 }));
      assert.equal(pane.scrollTop, 120, 'no pan after it ended');
    });
  }
});

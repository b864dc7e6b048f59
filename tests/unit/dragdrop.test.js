import { afterEach, describe, it, mock } from 'node:test';
import assert from 'node:assert/strict';
import { STEP_WAIT_MS, createPassageDrag, ghostText } from '../../src/app/canvas/dragdrop.js';
import { DWELL_MS } from '../../src/app/canvas/dwell.js';
import { fakeClock } from './helpers/clock.js';

afterEach(() => mock.timers.reset());

// A screen of two halves: the PDF pane left of x 500, the board from 500 on (world = screen − 500).
// The selected passage covers (100..300, 100..120) on screen; node A lies at screen (600..700, 100..200).
const SEL = { left: 100, top: 100, right: 300, bottom: 120 };
const NODE_A = { id: 'a' };
const REF = {
  docId: 'd1',
  page: 2,
  rects: [{ x: 72, y: 88, w: 280, h: 16 }],
  text: 'La cellula e l unita fondamentale della vita.',
};

/** Display frames run by hand: run() runs the callbacks asked for so far. */
function manualFrames() {
  let seq = 0;
  const asked = new Map();
  return {
    request(fn) {
      asked.set(++seq, fn);
      return seq;
    },
    cancel(id) {
      asked.delete(id);
    },
    run() {
      const due = [...asked.values()];
      asked.clear();
      for (const fn of due) fn();
    },
  };
}

// Frames that come at once, as if every pointer move got its own frame.
const EVERY_MOVE = { request: (fn) => fn(), cancel: () => {} };

// The window is 1000 × 800 px and the ghost 200 × 40.
function setup({ ref = REF, frames = EVERY_MOVE } = {}) {
  const timers = fakeClock();
  const log = { drops: [], dwell: [], cleared: 0, ghost: [], dragging: [], hits: 0 };
  const drag = createPassageDrag({
    getSelectionRef: () => ref,
    isPointInSelection: (x, y, extra = 0) => {
      const m = 2 + extra;
      return x >= SEL.left - m && x <= SEL.right + m && y >= SEL.top - m && y <= SEL.bottom + m;
    },
    clearSelection: () => log.cleared++,
    onDrop: (r, x, y, target) => log.drops.push({ ref: r, x, y, target: target?.id ?? null }),
    onDwellChange: (node) => log.dwell.push(node?.id ?? null),
    isOverBoard: (x) => x >= 500 && x < 1000,
    toWorld: (x, y) => ({ x: x - 500, y }),
    nodeAt: (x, y) => {
      log.hits++;
      return x >= 600 && x < 700 && y >= 100 && y < 200 ? NODE_A : null;
    },
    ghost: {
      show: (text) => {
        log.ghost.push(['show', text]);
        return { w: 200, h: 40 };
      },
      move: (x, y) => log.ghost.push(['move', x, y]),
      hide: () => log.ghost.push(['hide']),
    },
    viewSize: () => ({ w: 1000, h: 800 }),
    setDragging: (on) => log.dragging.push(on),
    timers,
    frames,
  });
  return { drag, timers, log };
}

const ev = (x, y, more = {}) => ({
  clientX: x,
  clientY: y,
  button: 0,
  pointerId: 1,
  pointerType: 'mouse',
  preventDefault() {
    this.prevented = true;
  },
  ...more,
});

describe('passage drag from the PDF', () => {
  it('a press arms only on the selection, with a wider margin for pen and touch', () => {
    const cases = [
      // [press x, y, pointer type, button, armed]
      [200, 110, 'mouse', 0, true],
      [302, 110, 'mouse', 0, true], // 2 px outside: the selection's own margin
      [303, 110, 'mouse', 0, false],
      [314, 110, 'pen', 0, true], // 14 px outside with a pen
      [200, 86, 'touch', 0, true],
      [315, 110, 'pen', 0, false],
      [200, 110, 'mouse', 2, false], // secondary button
    ];
    for (const [x, y, pointerType, button, armed] of cases) {
      const { drag } = setup();
      const e = ev(x, y, { pointerType, button });
      assert.equal(drag.press(e), armed, `${pointerType} at ${x},${y} button ${button}`);
      assert.equal(!!e.prevented, armed, 'the default is prevented exactly when armed');
    }
    const { drag } = setup({ ref: null });
    assert.equal(drag.press(ev(200, 110)), false, 'no usable selection: nothing');
  });

  it('4 px of movement and a release make nothing; 5 px start the drag with the ghost beside the pointer', () => {
    const { drag, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(204, 110));
    drag.move(ev(200, 110, { pointerId: 2 })); // another pointer never counts
    assert.equal(drag.isDragging(), false);
    drag.release(ev(204, 110));
    assert.deepEqual([log.drops, log.ghost, log.cleared, drag.isArmed()], [[], [], 0, false]);

    drag.press(ev(200, 110));
    drag.move(ev(203, 114));
    assert.equal(drag.isDragging(), true);
    assert.deepEqual(log.ghost, [
      ['show', REF.text],
      ['move', 215, 126],
    ]);
    assert.deepEqual(log.dragging, [true]);
  });

  it('the ghost shows at most 90 characters, then "…"', () => {
    const cases = [
      ['', ''],
      ['a'.repeat(90), 'a'.repeat(90)],
      ['b'.repeat(100), `${'b'.repeat(90)}…`],
      ['è'.repeat(91), `${'è'.repeat(90)}…`],
    ];
    for (const [text, shown] of cases) assert.equal(ghostText(text), shown);
  });

  it('released on the board: the passage at the world point, then the selection cleared', () => {
    const { drag, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(400, 300));
    drag.move(ev(800, 300));
    drag.release(ev(800, 300));
    assert.deepEqual(log.drops, [{ ref: REF, x: 300, y: 300, target: null }]);
    assert.equal(log.cleared, 1);
    assert.deepEqual(log.ghost.at(-1), ['hide']);
    assert.deepEqual(log.dragging, [true, false]);
    assert.equal(drag.isDragging(), false);
  });

  it('crossing a node and releasing on it before the dwell completes drops with no target', () => {
    const { drag, timers, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(650, 150));
    timers.advance(DWELL_MS - 1);
    drag.release(ev(650, 150));
    assert.deepEqual(
      log.drops.map((d) => d.target),
      [null],
    );
    assert.deepEqual(log.dwell, []);
  });

  it('holding still on a node lights it and drops beside it; 7 px away restarts the wait', () => {
    const { drag, timers, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(650, 150));
    timers.advance(DWELL_MS);
    assert.deepEqual(log.dwell, ['a']);
    drag.move(ev(657, 150));
    assert.deepEqual(log.dwell, ['a', null], 'moving 7 px clears the light');
    timers.advance(DWELL_MS - 1);
    drag.move(ev(661, 150)); // 4 px from where the new wait began
    timers.advance(1);
    assert.deepEqual(log.dwell, ['a', null, 'a']);
    drag.release(ev(661, 150));
    assert.deepEqual(
      log.drops.map((d) => d.target),
      ['a'],
    );
    assert.deepEqual(log.dwell, ['a', null, 'a', null], 'the light goes out at the drop');
  });

  it('released outside the board after a dwell: nothing made, the light out, the selection kept', () => {
    const { drag, timers, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(650, 150));
    timers.advance(DWELL_MS);
    drag.move(ev(400, 150)); // back over the PDF pane: no node there
    drag.release(ev(400, 150));
    assert.deepEqual([log.drops, log.cleared, log.dwell], [[], 0, ['a', null]]);
    assert.deepEqual(log.ghost.at(-1), ['hide']);
  });

  it('a cancelled pointer ends the drag without a node, and the dwell timer with it', () => {
    const { drag, timers, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(650, 150));
    drag.cancel(ev(650, 150, { pointerId: 2 })); // another pointer's cancel is not ours
    assert.equal(drag.isDragging(), true);
    drag.cancel(ev(650, 150));
    timers.advance(DWELL_MS);
    drag.release(ev(650, 150));
    assert.deepEqual([log.drops, log.dwell, log.dragging, drag.isDragging()], [[], [], [true, false], false]);
  });

  it('the ghost turns to the other side of the pointer at the right and bottom edges of the window', () => {
    const { drag, log } = setup();
    drag.press(ev(200, 110));
    drag.move(ev(400, 300));
    drag.move(ev(950, 300));
    drag.move(ev(400, 780));
    drag.move(ev(990, 790));
    assert.deepEqual(log.ghost.slice(1), [
      ['move', 412, 312],
      ['move', 738, 312],
      ['move', 412, 728],
      ['move', 778, 738],
    ]);
  });

  it('frames held back by a busy machine do not hold back the step, nor the dwell that starts in it', () => {
    const frames = manualFrames();
    const { drag, timers, log } = setup({ frames });
    drag.press(ev(200, 110));
    drag.move(ev(650, 150));
    timers.advance(STEP_WAIT_MS - 1);
    assert.equal(log.hits, 0, 'a frame is waited for first');
    timers.advance(1);
    assert.deepEqual([log.hits, log.ghost.at(-1)], [1, ['move', 662, 162]]);
    timers.advance(DWELL_MS);
    assert.deepEqual(log.dwell, ['a']);
    frames.run(); // the late frame finds nothing left to do
    assert.equal(log.hits, 1);
    drag.release(ev(651, 150));
    assert.deepEqual(
      log.drops.map((d) => d.target),
      ['a'],
    );
  });

  it('moves between two frames make one step for the last point; a release takes the step still waiting', () => {
    const frames = manualFrames();
    const { drag, timers, log } = setup({ frames });
    drag.press(ev(200, 110));
    drag.move(ev(400, 300));
    drag.move(ev(640, 150));
    drag.move(ev(650, 150));
    assert.deepEqual([log.hits, log.ghost.length], [0, 1], 'nothing read or moved before the frame');
    frames.run();
    assert.equal(log.hits, 1);
    assert.deepEqual(log.ghost.slice(1), [['move', 662, 162]]);
    timers.advance(DWELL_MS);
    assert.deepEqual(log.dwell, ['a']);
    // Off the node and released before the next frame: the drop must not go beside the node.
    drag.move(ev(800, 300));
    drag.release(ev(800, 300));
    assert.deepEqual(log.drops, [{ ref: REF, x: 300, y: 300, target: null }]);
    assert.deepEqual(log.dwell, ['a', null]);
    frames.run();
    assert.equal(log.hits, 2, 'no step after the drag ended');
  });
});

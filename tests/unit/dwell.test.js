import { afterEach, describe, it, mock } from 'node:test';
import assert from 'node:assert/strict';
import { createDwell } from '../../src/app/canvas/dwell.js';
import { fakeClock } from './helpers/clock.js';

afterEach(() => mock.timers.reset());

function tracker() {
  const timers = fakeClock();
  const calls = [];
  const dwell = createDwell((node) => calls.push(node?.id ?? null), timers);
  return { dwell, timers, calls };
}

const A = { id: 'a' };
const B = { id: 'b' };

describe('dwell tracker', () => {
  it('arms after 600 ms of stillness on one node, not at 599', () => {
    const { dwell, timers, calls } = tracker();
    dwell.track(100, 100, A);
    timers.advance(599);
    assert.equal(dwell.target(), null);
    assert.deepEqual(calls, []);
    timers.advance(1);
    assert.equal(dwell.target(), A);
    assert.deepEqual(calls, ['a']);
  });

  it('keeps running within 6 px of where it began and restarts beyond', () => {
    const { dwell, timers, calls } = tracker();
    dwell.track(100, 100, A);
    timers.advance(300);
    dwell.track(106, 100, A);
    dwell.track(100, 94, A);
    timers.advance(300);
    assert.equal(dwell.target(), A, 'jitter of 6 px keeps the wait');

    // Armed: 7 px from the start point decays it and starts a new 600 ms wait from there.
    dwell.track(107, 100, A);
    assert.equal(dwell.target(), null);
    assert.deepEqual(calls, ['a', null]);
    timers.advance(599);
    assert.equal(dwell.target(), null);
    timers.advance(1);
    assert.deepEqual(calls, ['a', null, 'a']);
  });

  it('measures the drift from where the dwell began, not from the last point', () => {
    const { dwell, timers } = tracker();
    dwell.track(0, 0, A);
    for (let x = 2; x <= 8; x += 2) {
      timers.advance(100);
      dwell.track(x, 0, A);
    }
    // At 8 px the wait restarted at t = 400: nothing at t = 600.
    timers.advance(200);
    assert.equal(dwell.target(), null);
    timers.advance(400);
    assert.equal(dwell.target(), A);
  });

  it('never arms when the pointer only passes over a node', () => {
    const { dwell, timers, calls } = tracker();
    dwell.track(0, 0, A);
    timers.advance(400);
    dwell.track(50, 0, null);
    dwell.track(100, 0, B);
    timers.advance(400);
    dwell.track(150, 0, null);
    timers.advance(2000);
    assert.equal(dwell.target(), null);
    assert.deepEqual(calls, []);
    assert.equal(timers.pending, 0);
  });

  it('restarts the wait when the pointer moves onto another node', () => {
    const { dwell, timers, calls } = tracker();
    dwell.track(0, 0, A);
    timers.advance(600);
    dwell.track(2, 2, B);
    assert.deepEqual(calls, ['a', null]);
    timers.advance(600);
    assert.equal(dwell.target(), B);
  });

  it('reports none on reset only when armed, and leaves no timer behind', () => {
    const { dwell, timers, calls } = tracker();
    dwell.track(0, 0, A);
    dwell.reset();
    assert.equal(timers.pending, 0);
    assert.deepEqual(calls, []);
    dwell.track(0, 0, A);
    timers.advance(600);
    dwell.reset();
    assert.deepEqual(calls, ['a', null]);
    assert.equal(dwell.target(), null);
  });

  it('takes a new record object of the same node as the same node', () => {
    const { dwell, timers } = tracker();
    dwell.track(0, 0, A);
    timers.advance(300);
    dwell.track(1, 1, { id: 'a' });
    timers.advance(300);
    assert.equal(dwell.target()?.id, 'a');
  });
});

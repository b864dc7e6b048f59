// The one way unit tests fake time: node's mock timers. A module that uses the global timers sees
// them once they are on; a module that takes its timers as an option gets the clock itself, which
// also counts what it has pending.
import { mock } from 'node:test';

/**
 * @typedef {object} FakeClock
 * @property {(fn: () => void, ms: number) => any} setTimeout the mocked global one, counted
 * @property {(id: any) => void} clearTimeout
 * @property {(ms: number) => void} advance moves time on, running every timer that falls due
 *   (timers set by those timers included, when they fall due too)
 * @property {number} pending timers set through this clock that have neither run nor been cleared
 */

/**
 * Stops time until `mock.timers.reset()`: setTimeout (and whatever else `apis` names, Date
 * starting at `now`) moves only when the test advances it.
 * @param {{apis?: string[], now?: number, tracker?: import('node:test').MockTracker}} [o] `tracker`
 *   is a test's own `t.mock` (its timers end with the test), the module's `mock` by default
 * @returns {FakeClock}
 */
export function fakeClock({ apis = ['setTimeout'], now, tracker = mock } = {}) {
  try {
    tracker.timers.enable(now === undefined ? { apis } : { apis, now });
  } catch (e) {
    // A second clock in the same test shares the time of the first.
    if (e.code !== 'ERR_INVALID_STATE') throw e;
  }
  const live = new Set();
  return {
    setTimeout(fn, ms) {
      const id = setTimeout(() => {
        live.delete(id);
        fn();
      }, ms);
      live.add(id);
      return id;
    },
    clearTimeout(id) {
      live.delete(id);
      clearTimeout(id);
    },
    advance(ms) {
      tracker.timers.tick(ms);
    },
    get pending() {
      return live.size;
    },
  };
}

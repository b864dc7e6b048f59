// Dwell-to-connect: holding the pointer still on one node during a drag arms a connection.
// The node drag and the passage drag from the PDF are one gesture for the user, so both use
// this tracker and these constants; two copies would drift apart at the first tuning.

/** Stillness that arms a connection, in ms. */
export const DWELL_MS = 600;
/**
 * Movement still counted as standing still, in screen px, measured from where the dwell began.
 * Without it a connection would fire whenever a drag crosses a node: the gesture means stopping
 * on a node, not passing over it.
 */
export const DWELL_TOLERANCE = 6;

/**
 * @template N
 * @typedef {object} Dwell
 * @property {(x: number, y: number, candidate: N|null|undefined) => void} track
 *   at every pointer move: the screen point and the node under it (or none)
 * @property {() => void} reset ends the tracking; an armed dwell reports none
 * @property {() => N|null} target the node once the dwell is complete, else null
 */

/**
 * A dwell tracker. `onChange(node)` is called when a dwell completes, `onChange(null)` when an
 * armed dwell decays or is reset. At most one timer is pending.
 * @template N
 * @param {(node: N|null) => void} [onChange]
 * @param {{ setTimeout: typeof setTimeout, clearTimeout: typeof clearTimeout }} [timers]
 *   injected by tests
 * @returns {Dwell<N>}
 */
export function createDwell(onChange, timers = globalThis) {
  /** @type {{ node: N, x: number, y: number, ready: boolean, timer: any }|null} */
  let state = null;

  function cancel() {
    if (!state) return;
    timers.clearTimeout(state.timer);
    const wasReady = state.ready;
    state = null;
    if (wasReady) onChange?.(null);
  }

  function start(x, y, node) {
    const s = { node, x, y, ready: false, timer: null };
    s.timer = timers.setTimeout(() => {
      if (state !== s) return;
      s.ready = true;
      onChange?.(node);
    }, DWELL_MS);
    state = s;
  }

  return {
    track(x, y, candidate) {
      if (!candidate) {
        cancel();
        return;
      }
      if (state && sameNode(state.node, candidate)) {
        if (Math.hypot(x - state.x, y - state.y) <= DWELL_TOLERANCE) return;
      }
      cancel();
      start(x, y, candidate);
    },
    reset: cancel,
    target: () => (state?.ready ? state.node : null),
  };
}

// A view may be re-bound to a new record object for the same node (undo), so ids count too.
function sameNode(a, b) {
  return a === b || (a?.id != null && a.id === b?.id);
}

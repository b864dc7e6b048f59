// The undo history: states in order and the one on screen. It knows nothing of what a state is;
// the controller takes the snapshots, decides when, and brings them back.

/** How many states are kept, the one on screen included: LIMIT − 1 steps can be undone. */
export const LIMIT = 60;

/**
 * A new, empty history.
 * @template T
 * @param {number} [limit] states kept at most (at least 1)
 */
export function createHistory(limit = LIMIT) {
  const max = Math.max(1, Math.floor(limit));
  /** @type {T[]} oldest first */
  let states = [];
  /** index of the state on screen; -1 before the first reset */
  let at = -1;

  return {
    /**
     * Forgets every state; the given one becomes the only one, and the one on screen.
     * @param {T} state
     */
    reset(state) {
      states = [state];
      at = 0;
    },

    /**
     * Drops every state after the one on screen (they no longer descend from it), appends the
     * new one and puts it on screen; beyond the limit the oldest are forgotten.
     * @param {T} state
     */
    push(state) {
      states.length = at + 1;
      states.push(state);
      if (states.length > max) states.splice(0, states.length - max);
      at = states.length - 1;
    },

    /** @returns {T|null} the previous state, now on screen; null when the one on screen is the first */
    undo() {
      if (at <= 0) return null;
      at -= 1;
      return states[at];
    },

    /** @returns {T|null} the next state, now on screen; null when the one on screen is the last */
    redo() {
      if (at < 0 || at >= states.length - 1) return null;
      at += 1;
      return states[at];
    },

    /** @returns {boolean} whether a previous state exists */
    canUndo() {
      return at > 0;
    },

    /** @returns {boolean} whether a next state exists */
    canRedo() {
      return at >= 0 && at < states.length - 1;
    },

    /** @returns {number} how many states are kept (for the benchmarks' memory figure) */
    size() {
      return states.length;
    },
  };
}

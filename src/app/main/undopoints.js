// When undo points are taken, and stepping through them. The snapshots, the board and the
// buttons are passed in, and so are the timers, so that the rules can be tested with a clock
// of their own.
//
// A gesture reports one change per node it touched (a drag of six nodes reports six): points
// are taken UNDO_DELAY_MS after the last report, so the gesture is one step. An undo or a redo
// with a point still waiting first records it: otherwise the newest change would be thrown
// away unseen, the board would jump back two steps, and Ctrl+Shift+Z could never bring the
// change back.

/** Quiet time after the last change before its undo point is taken. */
export const UNDO_DELAY_MS = 250;

/**
 * @template S
 * @param {object} o
 * @param {{reset(s: S): void, push(s: S): void, undo(): S|null, redo(): S|null, canUndo(): boolean, canRedo(): boolean}} o.history
 * @param {() => S} o.take a snapshot of the board now
 * @param {(state: S) => Promise<void>} o.restore brings board and store to a snapshot
 * @param {() => boolean} o.isOpen whether a project is open
 * @param {() => void} [o.onUpdate] the buttons follow canUndo/canRedo
 * @param {(message: string) => void} [o.say] a notice for the user
 * @param {(err: unknown) => void} [o.onFailure] a restore that failed, for the user to be told
 * @param {number} [o.delay]
 * @param {{setTimeout: Function, clearTimeout: Function}} [o.timers]
 */
export function createUndoPoints({
  history,
  take,
  restore,
  isOpen,
  onUpdate = () => {},
  say = () => {},
  onFailure = (err) => console.error(err),
  delay = UNDO_DELAY_MS,
  timers = globalThis,
}) {
  let timer = null;
  let restoring = 0;
  /** @type {Promise<void>} restores run one after another, in the order of the keys pressed */
  let queue = Promise.resolve();

  function cancelPending() {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  }

  function record() {
    timer = null;
    if (!isOpen()) return;
    history.push(take());
    onUpdate();
  }

  /** Marks an undo point: taken after `delay` of quiet. Nothing without a project or during a restore. */
  function pushHistory() {
    if (!isOpen() || restoring > 0) return;
    const wasPending = timer !== null;
    cancelPending();
    timer = timers.setTimeout(record, delay);
    // A change is a step back from now on, and no step forward is left.
    if (!wasPending) onUpdate();
  }

  /** Records at once the point that is waiting, if any. */
  function flushPending() {
    if (timer === null) return;
    cancelPending();
    record();
  }

  /**
   * Brings board and store to a state. Points are not taken while it runs (its own changes
   * are no return points), and a point still waiting would take a snapshot of the wrong state.
   * @param {S} state
   * @returns {Promise<void>} never rejects: a failing store ends the restore, through onFailure
   */
  function restoreSnapshot(state) {
    restoring++;
    cancelPending();
    const run = queue.then(async () => {
      try {
        cancelPending();
        await restore(state);
      } catch (err) {
        onFailure(err);
      } finally {
        restoring--;
        onUpdate();
      }
    });
    queue = run;
    return run;
  }

  /**
   * One step back; with no previous state the notice "Niente da annullare".
   * @returns {Promise<void>}
   */
  function undo() {
    if (!isOpen()) return Promise.resolve();
    if (restoring === 0) flushPending();
    const state = history.undo();
    if (state === null) {
      say('Niente da annullare');
      return Promise.resolve();
    }
    return restoreSnapshot(state);
  }

  /**
   * One step forward; with no next state the notice "Niente da ripetere".
   * @returns {Promise<void>}
   */
  function redo() {
    if (!isOpen()) return Promise.resolve();
    if (restoring === 0) flushPending();
    const state = history.redo();
    if (state === null) {
      say('Niente da ripetere');
      return Promise.resolve();
    }
    return restoreSnapshot(state);
  }

  /**
   * Forgets everything: the given snapshot is point zero (a board just loaded).
   * @param {S} state
   */
  function reset(state) {
    cancelPending();
    history.reset(state);
    onUpdate();
  }

  return {
    pushHistory,
    flushPending,
    cancelPending,
    restoreSnapshot,
    undo,
    redo,
    reset,
    /** @returns {boolean} whether a point is waiting for its quiet time */
    pending: () => timer !== null,
    /** @returns {boolean} whether a restore is running or queued */
    isRestoring: () => restoring > 0,
    /** @returns {boolean} a step back exists, counting the point that is waiting */
    canUndo: () => history.canUndo() || timer !== null,
    /** @returns {boolean} a step forward exists; a waiting point will drop it */
    canRedo: () => history.canRedo() && timer === null,
  };
}

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHistory, LIMIT } from '../../src/app/history.js';

/**
 * Runs a script of steps on a fresh history and returns what each step answered, written as
 * "a", null (nothing to go to) or "-" (steps that answer nothing), followed by canUndo/canRedo.
 */
function play(script, limit) {
  const h = createHistory(limit);
  return script.map((step) => {
    const [op, arg] = step.split(' ');
    const value = op === 'reset' || op === 'push' ? (h[op](arg), '-') : h[op]();
    return `${value}|${h.canUndo() ? 'U' : '.'}${h.canRedo() ? 'R' : '.'}`;
  });
}

describe('undo history', () => {
  it('steps back and forth through the states in order', () => {
    const cases = [
      ['nothing to do before the first reset', ['undo', 'redo'], ['null|..', 'null|..']],
      ['nothing to undo right after a reset', ['reset a', 'undo', 'redo'], ['-|..', 'null|..', 'null|..']],
      [
        'undo and redo walk the pushed states',
        ['reset a', 'push b', 'push c', 'undo', 'undo', 'undo', 'redo', 'redo', 'redo'],
        ['-|..', '-|U.', '-|U.', 'b|UR', 'a|.R', 'null|.R', 'b|UR', 'c|U.', 'null|U.'],
      ],
      [
        'a push after an undo drops the states after the one on screen',
        ['reset a', 'push b', 'push c', 'undo', 'undo', 'push d', 'redo', 'undo', 'undo'],
        ['-|..', '-|U.', '-|U.', 'b|UR', 'a|.R', '-|U.', 'null|U.', 'a|.R', 'null|.R'],
      ],
      [
        'a reset forgets everything before it',
        ['reset a', 'push b', 'reset z', 'undo', 'redo'],
        ['-|..', '-|U.', '-|..', 'null|..', 'null|..'],
      ],
    ];
    for (const [name, script, expected] of cases) assert.deepEqual(play(script), expected, name);
  });

  it('keeps LIMIT states: after 60 pushes the loaded state is out of reach, 59 steps back at most', () => {
    assert.equal(LIMIT, 60);
    const h = createHistory();
    h.reset('loaded');
    for (let i = 1; i <= 60; i++) h.push(`change ${i}`);
    const back = [];
    for (let s = h.undo(); s !== null; s = h.undo()) back.push(s);
    assert.equal(back.length, 59);
    assert.equal(back[0], 'change 59');
    assert.equal(back.at(-1), 'change 1');
    assert.equal(h.size(), 60);
    // And forward again to the newest.
    let last;
    for (let s = h.redo(); s !== null; s = h.redo()) last = s;
    assert.equal(last, 'change 60');
  });

  it('holds to a small limit, and a limit of one keeps only the state on screen', () => {
    assert.deepEqual(play(['reset a', 'push b', 'push c', 'undo', 'undo'], 2), [
      '-|..',
      '-|U.',
      '-|U.',
      'b|.R',
      'null|.R',
    ]);
    assert.deepEqual(play(['reset a', 'push b', 'undo'], 1), ['-|..', '-|..', 'null|..']);
  });
});

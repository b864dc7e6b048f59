import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { clampRatio } from '../../src/app/main/workarea.js';
import { matchPendingDoc } from '../../src/app/main/docs.js';

describe('matchPendingDoc', () => {
  const pending = [
    { id: 'a', name: 'Dispensa', pageCount: 3 },
    { id: 'b', name: '  Appunti di fisica ', pageCount: 9 },
    { id: 'c', name: 'relazione.pdf', pageCount: 1 },
    { id: 'd', name: 'Dispensa', pageCount: 3 },
  ];

  it('should find the waiting entry by name, without regard to case, blanks or one ".pdf"', () => {
    const cases = [
      ['DISPENSA.pdf', 'a'],
      ['dispensa.PDF', 'a'],
      ['Dispensa', 'a'],
      [' Appunti di Fisica.pdf', 'b'],
      ['relazione.pdf.pdf', 'c'],
      ['relazione.pdf', null], // one ".pdf" off: "relazione" is not waited for
      ['Dispensa.pdf.pdf', null],
      ['Dispensa2.pdf', null],
    ];
    for (const [name, id] of cases) assert.equal(matchPendingDoc({ name }, pending)?.id ?? null, id, name);
  });

  it('should match nothing without waiting entries', () => {
    for (const none of [undefined, null, []]) assert.equal(matchPendingDoc({ name: 'Dispensa.pdf' }, none), null);
  });

  it('should give two files of one name the two entries of that name, in order, as each is taken', () => {
    const waiting = structuredClone(pending);
    const taken = [];
    for (let i = 0; i < 2; i++) {
      const entry = matchPendingDoc({ name: 'Dispensa.pdf' }, waiting);
      taken.push(entry.id);
      waiting.splice(waiting.indexOf(entry), 1);
    }
    assert.deepEqual(taken, ['a', 'd']);
  });
});

describe('split ratio', () => {
  it('should keep each pane at least 260 px wide, or split in half when both cannot be', () => {
    const cases = [
      // ratio, usable width → applied
      [0.1, 500, 0.5],
      [0.9, 500, 0.5],
      [0.1, 520, 0.5],
      [0.1, 1000, 0.26],
      [0.9, 1000, 0.74],
      [0.4, 1000, 0.4],
    ];
    for (const [ratio, usable, applied] of cases)
      assert.ok(Math.abs(clampRatio(ratio, usable) - applied) < 1e-12, `${ratio} of ${usable}`);
  });
});

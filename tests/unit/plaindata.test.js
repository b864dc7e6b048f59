import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deepCopy, isRecord } from '../../src/app/plaindata.js';

describe('plain data', () => {
  it('a record is an object that is neither null nor an array', () => {
    const cases = [
      [{}, true],
      [{ id: 'n1' }, true],
      [Object.create(null), true],
      [[], false],
      [[{ id: 'n1' }], false],
      [null, false],
      [undefined, false],
      ['{}', false],
      [0, false],
    ];
    for (const [value, expected] of cases) assert.equal(isRecord(value), expected, JSON.stringify(value));
  });

  it('a deep copy shares nothing and keeps only what the file could hold', () => {
    const source = { style: { bg: '#fff' }, image: { w: 3 }, list: [{ a: 1 }], gone: undefined, n: NaN };
    const copy = deepCopy(source);
    assert.deepEqual(copy, { style: { bg: '#fff' }, image: { w: 3 }, list: [{ a: 1 }], n: null });
    copy.style.bg = '#000';
    copy.list[0].a = 2;
    assert.equal(source.style.bg, '#fff');
    assert.equal(source.list[0].a, 1);
  });
});

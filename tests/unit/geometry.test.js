import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { contains, extent, growBox, meets, smallestAt, unionBox } from '../../src/app/geometry.js';

const box = (x, y, w, h) => ({ x, y, w, h });

describe('the box around others', () => {
  it('should hold every box, whatever their order, overlap or sign', () => {
    const cases = [
      ['one box is itself', [box(10, 20, 30, 40)], box(10, 20, 30, 40)],
      ['two apart', [box(0, 0, 100, 50), box(300, 200, 50, 40)], box(0, 0, 350, 240)],
      ['the order does not matter', [box(300, 200, 50, 40), box(0, 0, 100, 50)], box(0, 0, 350, 240)],
      ['a nested box adds nothing', [box(0, 0, 300, 300), box(10, 10, 20, 20)], box(0, 0, 300, 300)],
      ['negative places', [box(-50, -80, 10, 10), box(5, 5, 5, 5)], box(-50, -80, 60, 90)],
      ['an empty box still counts', [box(0, 0, 10, 10), box(40, 40, 0, 0)], box(0, 0, 40, 40)],
    ];
    for (const [name, boxes, want] of cases) assert.deepEqual(unionBox(boxes), want, name);
  });

  it('should give none for no box, from any iterable', () => {
    assert.equal(unionBox([]), null);
    assert.equal(extent(new Set()), null);
    assert.deepEqual(unionBox(new Set([box(1, 2, 3, 4)])), box(1, 2, 3, 4));
  });

  it('should keep the outermost sides exactly as the boxes give them', () => {
    // 0.1 + (0.3 - 0.1) is not 0.3: a side rebuilt from the width would be off by a hair.
    assert.deepEqual(extent([box(0.1, 0, 0.1, 1), box(0.2, 0, 0.1, 1)]), {
      minX: 0.1,
      minY: 0,
      maxX: 0.2 + 0.1,
      maxY: 1,
    });
  });
});

describe('a grown box', () => {
  it('should grow by a margin on every side, or by another one on top', () => {
    assert.deepEqual(growBox(box(100, 50, 220, 90), 28), box(72, 22, 276, 146));
    assert.deepEqual(growBox(box(100, 100, 220, 90), 16, 40), box(84, 60, 252, 146));
    assert.deepEqual(growBox(box(0, 0, 10, 10), -2), box(2, 2, 6, 6));
  });
});

describe('boxes and points', () => {
  it('should make boxes meet when they overlap or touch', () => {
    const a = box(0, 0, 100, 100);
    const cases = [
      [box(50, 50, 10, 10), true],
      [box(100, 0, 10, 10), true],
      [box(-10, -10, 200, 200), true],
      [box(101, 0, 10, 10), false],
      [box(0, -20, 10, 19), false],
    ];
    for (const [b, expected] of cases) {
      assert.equal(meets(a, b), expected, JSON.stringify(b));
      assert.equal(meets(b, a), expected, `${JSON.stringify(b)}, the other way round`);
    }
  });

  it('should count a point on the border as inside', () => {
    const b = box(0, 0, 100, 50);
    const cases = [
      [0, 0, true],
      [100, 50, true],
      [50, 25, true],
      [100.01, 25, false],
      [50, -0.01, false],
    ];
    for (const [x, y, want] of cases) assert.equal(contains(b, x, y), want, `${x},${y}`);
    assert.equal(contains(null, 0, 0), false);
  });

  it('should pick the smallest box holding the point, the earlier between equals, none for hidden ones', () => {
    const big = box(0, 0, 400, 400);
    const small = box(100, 100, 100, 100);
    const twin = box(100, 100, 100, 100);
    const cases = [
      [[big, small], 150, 150, 1],
      [[small, big], 150, 150, 0],
      [[big, small], 50, 50, 0],
      [[small, twin], 150, 150, 0],
      [[null, big], 50, 50, 1],
      [[null], 0, 0, -1],
      [[big], 500, 500, -1],
    ];
    for (const [boxes, x, y, want] of cases) assert.equal(smallestAt(boxes, x, y), want);
  });
});

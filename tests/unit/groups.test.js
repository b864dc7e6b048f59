import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  FALLBACK_TINT,
  afterLeaving,
  centreOf,
  frameBounds,
  groupName,
  groupTint,
  presentMembers,
  tintAt,
} from '../../src/app/canvas/groupbox.js';
import { contains } from '../../src/app/geometry.js';
import { overviewLabels } from '../../src/app/canvas/overviewrules.js';
import { buildPrintSvg } from '../../src/app/printsvg.js';

const node = (id, x, y, w = 220, h = 90) => ({ id, x, y, w, h });

describe('frame bounds', () => {
  it('should wrap the members with PAD around and HEADER above, from record sizes', () => {
    const cases = [
      ['one member', [node('a', 100, 100)], { x: 84, y: 60, w: 252, h: 146 }],
      ['two apart', [node('a', 0, 0, 100, 50), node('b', 300, 200, 50, 40)], { x: -16, y: -40, w: 382, h: 296 }],
      [
        'nested member adds nothing',
        [node('a', 0, 0, 300, 300), node('b', 10, 10, 20, 20)],
        { x: -16, y: -40, w: 332, h: 356 },
      ],
      ['odd geometry reads as the board draws it', [{ id: 'a', x: 'abc', y: 10 }], { x: -16, y: -30, w: 252, h: 146 }],
    ];
    for (const [name, members, box] of cases) assert.deepEqual(frameBounds(members), box, name);
  });

  it('should give no frame without members', () => {
    assert.equal(frameBounds([]), null);
  });
});

describe('members on the board', () => {
  const board = new Map([node('a', 0, 0), node('b', 10, 10)].map((n) => [n.id, n]));
  const get = (id) => board.get(id) ?? null;

  it('should show only the members present, each once, whatever the record lists', () => {
    const cases = [
      [
        ['a', 'gone', 'b'],
        ['a', 'b'],
      ],
      [['gone', 'lost'], []],
      [
        ['a', 'a', 'b'],
        ['a', 'b'],
      ],
      [
        ['a', 7, null, 'b'],
        ['a', 'b'],
      ],
      ['a,b', []],
      [undefined, []],
    ];
    for (const [ids, want] of cases) {
      assert.deepEqual(
        presentMembers(ids, get).map((r) => r.id),
        want,
        JSON.stringify(ids),
      );
    }
  });

  it('should dissolve a group left with fewer than two members on the board', () => {
    const onBoard = (id) => board.has(id) || id === 'c';
    const cases = [
      // [members, leaving, kept, dissolve]
      [['a', 'b', 'c'], ['c'], ['a', 'b'], false],
      [['a', 'b'], ['b'], ['a'], true],
      [['a', 'b', 'gone'], ['b'], ['a'], true],
      [['a', 'b', 'c'], ['a', 'b'], ['c'], true],
      [['a', 'b', 'c'], [], ['a', 'b', 'c'], false],
      [null, ['a'], [], true],
    ];
    for (const [members, leaving, kept, dissolve] of cases) {
      assert.deepEqual(
        afterLeaving(members, leaving, onBoard),
        { nodeIds: kept, dissolve },
        JSON.stringify([members, leaving]),
      );
    }
  });
});

describe('tint', () => {
  it('should keep three numbers and fall back to grey for anything else', () => {
    const cases = [
      ['200,169,110', '200,169,110'],
      [' 91, 141 ,217 ', '91,141,217'],
      ['0,0,0', '0,0,0'],
      ['255,255,256', FALLBACK_TINT],
      ['200,169', FALLBACK_TINT],
      ['200,169,110,1', FALLBACK_TINT],
      ['#c8a96e', FALLBACK_TINT],
      ['rgb(1,2,3)', FALLBACK_TINT],
      ['1.5,2,3', FALLBACK_TINT],
      ['-1,2,3', FALLBACK_TINT],
      ['', FALLBACK_TINT],
      [null, FALLBACK_TINT],
      [[200, 169, 110], FALLBACK_TINT],
      ['1,2,3);background:url(x', FALLBACK_TINT],
    ];
    for (const [color, want] of cases) assert.equal(groupTint(color), want, JSON.stringify(color));
    assert.equal(FALLBACK_TINT, '120,120,120');
    assert.equal(tintAt(groupTint('nope'), 0.5), 'rgba(120,120,120,0.5)');
  });
});

describe('adoption', () => {
  it('should adopt by the centre, not the corner', () => {
    assert.deepEqual(centreOf(node('a', 100, 100)), { x: 210, y: 145 });
    // A note whose corner lies in the frame (0..300 wide) but whose centre does not.
    const frame = { x: 0, y: 0, w: 300, h: 300 };
    const across = node('n', 200, 200);
    assert.equal(contains(frame, across.x, across.y), true);
    const c = centreOf(across);
    assert.equal(contains(frame, c.x, c.y), false);
  });
});

describe('label name', () => {
  it('should show one trimmed line, the default name for none', () => {
    const cases = [
      ['Capitolo 1', 'Capitolo 1'],
      ['  Capitolo 1  ', 'Capitolo 1'],
      ['Due\nrighe', 'Due righe'],
      ['   ', 'Gruppo'],
      [undefined, 'Gruppo'],
      [42, 'Gruppo'],
    ];
    for (const [name, want] of cases) assert.equal(groupName(name), want, JSON.stringify(name));
  });

  it('should read the same in the overview and on paper as on the label', () => {
    const member = { id: 'n', x: 0, y: 0, w: 220, h: 90, text: '' };
    // name → overview label, printed label (none for a group without a name)
    const cases = [
      ['Due\n  righe ', 'Due righe', 'Due righe'],
      ['\tCapitolo\t1', 'Capitolo 1', 'Capitolo 1'],
      ['  ', 'Gruppo', null],
    ];
    for (const [name, shown, printed] of cases) {
      const group = { id: 'g', name, nodeIds: ['n'], color: '1,2,3' };
      assert.equal(overviewLabels([member], [], [group])[0].text, shown, JSON.stringify(name));
      const texts = [];
      const walk = (el) => (el.tag === 'text' ? texts.push(el.text) : el.children?.forEach(walk));
      walk(
        buildPrintSvg({ nodes: [{ record: member, box: member }], edges: [], groups: [group], selectedIds: [] }).svg,
      );
      assert.deepEqual(texts, printed === null ? [] : [printed], JSON.stringify(name));
    }
  });
});

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { EDGE_STYLE, NODE_STYLE } from '../../src/app/model.js';
import { dashArray, edgeLook, hitWidth } from '../../src/app/canvas/edgestyle.js';
import { EDGE_COLORS, NODE_BACKGROUNDS, NODE_BORDER_COLORS, NODE_TEXT_COLORS } from '../../src/app/ui/inspector.js';

describe('edge look', () => {
  it('scales the dash pattern and the hit line with the width', () => {
    const cases = [
      ['solid', 2, null],
      ['dashed', 1, '3 2.2'],
      ['dashed', 2, '6 4.4'],
      ['dashed', 3, '9 6.6'],
      ['dotted', 2, '0.1 4'],
      ['dotted', 4, '0.1 8'],
    ];
    for (const [dash, width, pattern] of cases) assert.equal(dashArray(dash, width), pattern, `${dash} ${width}`);
    assert.deepEqual([1, 2, 3, 4].map(hitWidth), [14, 14, 15, 20]);
  });

  it('draws the default look for a default style and for no style at all', () => {
    const defaults = { ...EDGE_STYLE, dashArray: null, hitWidth: 14 };
    assert.deepEqual(edgeLook({ ...EDGE_STYLE }), defaults);
    assert.deepEqual(edgeLook(undefined), defaults);
    assert.deepEqual(edgeLook('dashed'), defaults);
  });

  it('keeps colours that are plainly colours and ignores anything else', () => {
    const cases = [
      ['var(--accent)', 'var(--accent)'],
      ['#5b8dd9', '#5b8dd9'],
      ['rgba(200,169,110,.55)', 'rgba(200,169,110,.55)'],
      ['rgb(10 20 30 / 50%)', 'rgb(10 20 30 / 50%)'],
      ['tomato', 'tomato'],
      ['url(https://example.org/x.svg#p)', EDGE_STYLE.color],
      ['var(--x, url(a.svg))', EDGE_STYLE.color],
      ['red; stroke: url(#m)', EDGE_STYLE.color],
      ['expression(alert(1))', EDGE_STYLE.color],
      ['none', EDGE_STYLE.color],
      [42, EDGE_STYLE.color],
    ];
    for (const [color, drawn] of cases) assert.equal(edgeLook({ color }).color, drawn, String(color));
  });

  it('falls back to the default for unknown dashes, caps and unusable widths', () => {
    const cases = [
      [{ dash: 'wavy' }, { dash: 'solid' }],
      [{ dash: 'dotted' }, { dash: 'dotted' }],
      [
        { capStart: 'diamond', capEnd: 'diamond' },
        { capStart: 'none', capEnd: 'arrow' },
      ],
      [
        { capStart: 'arrow', capEnd: 'none' },
        { capStart: 'arrow', capEnd: 'none' },
      ],
      [{ capEnd: 'ARROW' }, { capEnd: 'arrow' }],
      [{ width: 4 }, { width: 4, hitWidth: 20 }],
      [{ width: 0.5 }, { width: 0.5, hitWidth: 14 }],
      [{ width: -1 }, { width: 2 }],
      [{ width: 0 }, { width: 2 }],
      [{ width: '3' }, { width: 2 }],
      [{ width: NaN }, { width: 2 }],
      [{ width: 1e6 }, { width: 2 }],
    ];
    for (const [style, expected] of cases) {
      const look = edgeLook(style);
      for (const [k, v] of Object.entries(expected)) assert.equal(look[k], v, `${JSON.stringify(style)} → ${k}`);
    }
  });
});

describe('inspector palettes', () => {
  it('start with the default of the style tables', () => {
    assert.equal(NODE_BACKGROUNDS[0], NODE_STYLE.bg);
    assert.equal(NODE_TEXT_COLORS[0], NODE_STYLE.fg);
    assert.equal(NODE_BORDER_COLORS[0], NODE_STYLE.borderColor);
    assert.equal(EDGE_COLORS[0], EDGE_STYLE.color);
  });
});

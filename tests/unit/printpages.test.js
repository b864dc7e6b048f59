import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { NODE_STYLE } from '../../src/app/model.js';
import { buildPrintSvg, pathBox, smallestText } from '../../src/app/printsvg.js';
import { overviewSheet, pagesMarkup, tileSheet } from '../../src/app/printpages.js';
import { LABEL_BAND_MM, tilePlan } from '../../src/app/printtiles.js';

const node = (id, x, y, { text = id, style = {}, image = null } = {}) => ({
  record: { id, x, y, w: 200, h: 80, text, image, style: { ...NODE_STYLE, ...style } },
  box: { x, y, w: 200, h: 80 },
});

/** A row of notes 2,000 units long, an edge along it, its first two grouped. */
function wideBoard() {
  const nodes = Array.from({ length: 8 }, (_, i) => node(`n${i}`, i * 260, 0, { text: `Nota ${i}` }));
  const edges = [
    { from: 'n0', to: 'n7', d: 'M200 40 C900 40 1100 40 1820 40', color: '#555b6b', width: 2, caps: null },
  ];
  const groups = [{ id: 'g', name: 'Gruppo <b>', nodeIds: ['n0', 'n1'], color: '91,141,217' }];
  return { nodes, edges, groups };
}
const planOf = (image) =>
  tilePlan({ x: image.box.x, y: image.box.y, width: image.box.w, height: image.box.h }, image.smallest);
const sheets = (markup) => markup.split('<div class="print-page">').slice(1);

describe('several sheets', () => {
  it('should make one sheet for the overview and one per tile, in reading order', () => {
    const image = buildPrintSvg(wideBoard());
    const plan = planOf(image);
    assert.ok(plan.tiles.length > 1);
    const pages = sheets(pagesMarkup(image, plan, 'Biologia'));
    assert.equal(pages.length, plan.tiles.length + 1);
    plan.tiles.forEach((t, i) => assert.ok(pages[i + 1].includes(`>${t.label} · Biologia<`), t.label));
    for (const t of plan.tiles) assert.ok(pages[0].includes(`>${t.label}<`), `${t.label} on the overview`);
  });

  it('should draw on a tile only the notes that reach into it, and every note on some tile', () => {
    const image = buildPrintSvg(wideBoard());
    const plan = planOf(image);
    const shown = plan.tiles.map((t) =>
      [...tileSheet(image.svg, t, plan, '').matchAll(/>Nota (\d)</g)].map((m) => m[1]),
    );
    assert.ok(
      shown.every((ids) => ids.length < 8),
      'no tile draws the whole row',
    );
    assert.deepEqual([...new Set(shown.flat())].sort(), ['0', '1', '2', '3', '4', '5', '6', '7']);
    assert.ok(
      shown.every((_, i) => tileSheet(image.svg, plan.tiles[i], plan, '').includes('d="M200 40 C900')),
      'the edge crossing every tile is on each',
    );
  });

  it('should put each tile’s label in a strip above the tile’s drawing, where no group name or note lies', () => {
    const image = buildPrintSvg(wideBoard());
    const plan = planOf(image);
    for (const t of plan.tiles) {
      const sheet = tileSheet(image.svg, t, plan, 'Biologia');
      // The tile's drawing is clipped to the tile itself.
      const open = sheet.indexOf(`<svg x="${t.x}" y="${t.y}" width="${t.w}" height="${t.h}"`);
      assert.ok(open > 0, `${t.label}: a window on the tile`);
      const window = sheet.slice(open, sheet.indexOf('</svg>', open));
      assert.ok(!window.includes(`${t.label} · Biologia`), `${t.label}: the label is outside the drawing`);
      const [, y, height] = sheet.match(
        /<rect x="[^"]*" y="([^"]*)" width="[^"]*" height="([^"]*)" fill="#ffffff" fill-opacity/,
      );
      assert.ok(Number(y) + Number(height) <= t.y + 1e-9, `${t.label}: the label ends above the tile`);
      assert.ok(Number(y) >= t.y - LABEL_BAND_MM / plan.scale - 1e-9, `${t.label}: within the strip`);
    }
    // The first tile's corner holds the group's name, where its label used to be drawn.
    assert.ok(tileSheet(image.svg, plan.tiles[0], plan, '').includes('Gruppo &lt;b&gt;'));
  });

  it('should mark the trim lines only where a neighbour overlaps', () => {
    const image = buildPrintSvg(wideBoard());
    const plan = planOf(image);
    const marks = (t) => tileSheet(image.svg, t, plan, '').split('<line').length - 1;
    const last = plan.tiles.at(-1);
    assert.equal(marks(last), 0, 'the last tile has no neighbour after it');
    assert.ok(plan.tiles.slice(0, -1).every((t) => marks(t) >= 2));
  });

  it('should escape the board’s name and the group’s, and draw every note on the overview', () => {
    const image = buildPrintSvg(wideBoard());
    const overview = overviewSheet(image, planOf(image), 'A <script>&');
    assert.ok(overview.includes('A &lt;script&gt;&amp;'));
    assert.ok(!overview.includes('<script>'));
    assert.ok(overview.includes('Gruppo &lt;b&gt;'));
    for (let i = 0; i < 8; i++) assert.ok(overview.includes(`>Nota ${i}<`), `Nota ${i}`);
  });
});

describe('smallest text and path boxes', () => {
  it('should take the smallest font size, 13 when unset, 12 for a picture caption', () => {
    const pic = { dataUrl: 'data:image/png;base64,', w: 1, h: 1 };
    for (const [nodes, expected] of [
      [[node('a', 0, 0)], 13],
      [[node('a', 0, 0), node('b', 0, 0, { style: { fontSize: 9 } })], 9],
      [[node('a', 0, 0, { image: pic, text: 'didascalia' })], 12],
      [[node('a', 0, 0, { image: pic, text: '  ' })], 13],
      [[node('a', 0, 0, { style: { fontSize: 'x' } })], 13],
      [[], 0],
    ])
      assert.equal(smallestText(nodes), expected, JSON.stringify(nodes.map((n) => n.record.style.fontSize)));
  });

  it('should span the ends and control points of a path', () => {
    assert.deepEqual(pathBox('M10 20 C-5 40 60 -3.5 30 8'), { x: -5, y: -3.5, w: 65, h: 43.5 });
    assert.equal(pathBox('Mx'), null);
  });
});

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { NODE_STYLE, EDGE_STYLE } from '../../src/app/model.js';
import { groupTint } from '../../src/app/canvas/groupbox.js';
import { printBackground, printColor } from '../../src/app/printcolor.js';
import { buildPrintSvg, pageFrame, toMarkup } from '../../src/app/printsvg.js';

/** A node as the board lays it out: the record and its drawn box (taller than `h` when asked). */
function node(id, x, y, { w = 220, h = 90, drawnH = h, text = id, style = {}, image = null } = {}) {
  return { record: { id, x, y, w, h, text, image, style: { ...NODE_STYLE, ...style } }, box: { x, y, w, h: drawnH } };
}
/** A drawn edge as canvas/edge.js reports it. */
function edge(from, to, color = EDGE_STYLE.color) {
  return { from, to, d: `M${from} L${to}`, color, width: 2, dash: 'solid', dashArray: null, caps: `C${from}${to}` };
}

/** Every element of the image tree, depth first. */
function* walk(tree) {
  yield tree;
  for (const child of tree.children ?? []) yield* walk(child);
}
const all = (image, tag) => [...walk(image.svg)].filter((t) => t.tag === tag);
const printedIds = (image) => all(image, 'foreignObject').map((f) => f.children[0].children.at(-1).text);
const edgeLines = (image) => all(image, 'path').filter((p) => p.attrs.fill === 'none');
const styleOf = (image, i = 0) => all(image, 'foreignObject')[i].children[0].attrs.style;

describe('what is printed', () => {
  // A B C D E; A-B-C a group; C-D an edge; B-E an edge.
  const board = (selectedIds = []) => ({
    nodes: [node('A', 0, 0), node('B', 300, 0), node('C', 600, 0), node('D', 0, 300), node('E', 300, 300)],
    edges: [edge('A', 'B'), edge('C', 'D'), edge('B', 'E')],
    groups: [
      { id: 'g1', name: 'Capitolo', nodeIds: ['A', 'B'], color: '91,141,217' },
      { id: 'g2', name: 'Altro', nodeIds: ['B', 'C', 'gone'], color: '200,169,110' },
    ],
    selectedIds,
  });

  it('should print nothing for a board without nodes', () => {
    assert.equal(buildPrintSvg({ nodes: [], edges: [], groups: [], selectedIds: [] }), null);
  });

  it('should print the selection only, with whole groups and the edges between printed nodes', () => {
    const cases = [
      { selected: [], nodes: 'ABCDE', groups: ['Capitolo', 'Altro'], edges: ['A', 'C', 'B'] },
      // g2 lists a node that is not on the board: only the members present count.
      { selected: ['A', 'B'], nodes: 'AB', groups: ['Capitolo'], edges: ['A'] },
      { selected: ['B', 'C'], nodes: 'BC', groups: ['Altro'], edges: [] },
      { selected: ['A', 'C', 'D'], nodes: 'ACD', groups: [], edges: ['C'] },
      // Ids no longer on the board are no selection at all.
      { selected: ['gone'], nodes: 'ABCDE', groups: ['Capitolo', 'Altro'], edges: ['A', 'C', 'B'] },
    ];
    for (const c of cases) {
      const image = buildPrintSvg(board(c.selected));
      assert.equal(printedIds(image).join(''), c.nodes, `nodes for ${c.selected}`);
      assert.deepEqual(
        all(image, 'text').map((t) => t.text),
        c.groups,
        `groups for ${c.selected}`,
      );
      assert.deepEqual(
        edgeLines(image).map((p) => p.attrs.d[1]),
        c.edges,
        `edges for ${c.selected}`,
      );
    }
  });

  it('should draw bottom to top: the page, the groups, the edges, the nodes', () => {
    const tags = buildPrintSvg(board()).svg.children.map((t) => t.tag);
    const page = ['rect'];
    const groups = ['rect', 'text', 'rect', 'text'];
    const edges = Array(6).fill('path'); // a line and its caps each
    const nodes = Array(5).fill('foreignObject');
    assert.deepEqual(tags, [...page, ...groups, ...edges, ...nodes]);
  });
});

describe('bounds', () => {
  it('should hold the drawn boxes and the group frames, grown by 28', () => {
    const one = buildPrintSvg({ nodes: [node('A', 100, 50)], edges: [], groups: [], selectedIds: [] });
    assert.equal(one.svg.attrs.viewBox, '72 22 276 146');
    assert.deepEqual([one.width, one.height], [276, 146]);
    // The page rectangle covers the whole image.
    assert.deepEqual(one.svg.children[0].attrs, { x: 72, y: 22, width: 276, height: 146, fill: '#ffffff' });

    // Drawn taller than its record: the drawn height counts for the node, the record's for the frame.
    const grouped = buildPrintSvg({
      nodes: [node('A', 100, 100, { drawnH: 200 })],
      edges: [],
      groups: [{ id: 'g', name: '', nodeIds: ['A'], color: '1,2,3' }],
      selectedIds: [],
    });
    // Frame (84, 60, 252, 146); node bottom 300.
    assert.equal(grouped.svg.attrs.viewBox, '56 32 308 296');
    assert.equal(all(grouped, 'text').length, 0, 'a group without a name prints no label');
  });

  it('should turn a diagram wider than tall, and only that', () => {
    assert.deepEqual(pageFrame(1000, 400), {
      rotated: true,
      viewBox: '0 0 400 1000',
      transform: 'translate(400 0) rotate(90)',
    });
    assert.equal(pageFrame(400, 1000).rotated, false);
    assert.equal(pageFrame(500, 500).rotated, false);
  });
});

describe('paper colours', () => {
  it('should turn token colours into paper colours and keep the user’s', () => {
    const cases = [
      ['var(--bg2)', '#f4f6fa'],
      ['var(--bg3)', '#ffffff'],
      ['  var(--bg4) ', '#eef1f6'],
      ['var( --text )', '#1a1e27'],
      ['var(--text2)', '#3d4453'],
      ['var(--text3)', '#555b6b'],
      ['var(--border)', '#c4c9d4'],
      ['var(--border2)', '#aeb4c0'],
      ['#e05c6a', '#e05c6a'],
      ['var(--accent)', 'var(--accent)'],
      [undefined, 'FALLBACK'],
      ['', 'FALLBACK'],
      ['url(x.png)', 'FALLBACK'],
      ['red;background:url(x)', 'FALLBACK'],
    ];
    for (const [stored, printed] of cases) assert.equal(printColor(stored, 'FALLBACK'), printed, String(stored));
  });

  it('should print faint background tints stronger and leave the rest', () => {
    const cases = [
      ['rgba(91,141,217,.16)', 'rgba(91,141,217,0.3)'],
      ['rgba(91, 141, 217, 0.34)', 'rgba(91,141,217,0.3)'],
      ['rgb(91 141 217 / 16%)', 'rgba(91,141,217,0.3)'],
      ['rgba(91,141,217,.5)', 'rgba(91,141,217,.5)'],
      ['rgba(91,141,217,.35)', 'rgba(91,141,217,.35)'],
      ['rgb(91,141,217)', 'rgb(91,141,217)'],
      ['#5b8dd920', '#5b8dd920'],
      ['var(--bg3)', '#ffffff'],
      [undefined, '#ffffff'],
    ];
    for (const [stored, printed] of cases) assert.equal(printBackground(stored), printed, String(stored));
  });

  it('should read a group colour only as three numbers up to 255', () => {
    const cases = [
      ['200,169,110', '200,169,110'],
      [' 91, 141 ,217 ', '91,141,217'],
      [undefined, '120,120,120'],
      ['#c8a96e', '120,120,120'],
      ['1,2', '120,120,120'],
      ['1,2,3,4', '120,120,120'],
      ['300,0,0', '120,120,120'],
      ['1,2,3);fill:url(x)', '120,120,120'],
    ];
    for (const [stored, tint] of cases) assert.equal(groupTint(stored), tint, String(stored));
  });

  it('should draw nodes, edges and groups in paper colours', () => {
    const image = buildPrintSvg({
      nodes: [
        node('plain', 0, 0),
        node('tinted', 300, 0, {
          style: { bg: 'rgba(91,141,217,.16)', fg: '#e05c6a', borderColor: '#5b8dd9', bold: true },
        }),
        node('odd', 600, 0, { style: { bg: 'url(x)', fg: 42, borderColor: null } }),
      ],
      edges: [edge('plain', 'tinted'), edge('tinted', 'odd', '#5b8dd9')],
      groups: [{ id: 'g', name: 'G', nodeIds: ['plain', 'tinted'], color: 'blue' }],
      selectedIds: [],
    });
    assert.equal(styleOf(image, 0), 'background-color:#ffffff;color:#1a1e27;border-color:#c4c9d4');
    assert.equal(
      styleOf(image, 1),
      'background-color:rgba(91,141,217,0.3);color:#e05c6a;border-color:#5b8dd9;font-weight:600',
    );
    assert.equal(styleOf(image, 2), 'background-color:#ffffff;color:#1a1e27;border-color:#c4c9d4');
    // Each edge's caps take its line's colour.
    const paths = all(image, 'path');
    assert.deepEqual(
      paths.map((p) => p.attrs.stroke ?? p.attrs.fill),
      ['#555b6b', '#555b6b', '#5b8dd9', '#5b8dd9'],
    );
    const [frame] = all(image, 'rect').slice(1);
    assert.equal(frame.attrs.fill, 'rgba(120,120,120,0.09)');
    assert.equal(frame.attrs.stroke, 'rgba(120,120,120,0.6)');
    assert.equal(all(image, 'text')[0].attrs.fill, 'rgb(120,120,120)');
  });
});

describe('node content', () => {
  const content = (n) => buildPrintSvg({ nodes: [n], edges: [], groups: [], selectedIds: [] }).svg.children[1];

  it('should give a real list the hanging indent and leave prose alone', () => {
    const cls = (text) => content(node('n', 0, 0, { text })).children[0].attrs.class;
    assert.equal(cls('• Cellula\n• Nucleo'), 'print-node print-list');
    assert.equal(cls('1. uno\n2. due'), 'print-node print-list');
    assert.equal(cls('1492. Scoperta'), 'print-node');
    assert.equal(cls('Testo <b>non</b> HTML'), 'print-node');
  });

  it('should print an image with its caption, alone when the caption is blank, and no address that would load', () => {
    const dataUrl =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAECAIAAAA8r+mnAAAAEklEQVR4nGP4z8CAFWEXJUsCAFpeH+EeQoQoAAAAAElFTkSuQmCC';
    const picture = (text, url = dataUrl) =>
      content(node('n', 0, 0, { text, image: { dataUrl: url, w: 40, h: 20 } })).children[0].children;
    const [img, caption] = picture('Figura 1');
    assert.equal(img.tag, 'img');
    assert.equal(img.attrs.src, dataUrl);
    assert.equal(img.attrs.style, 'aspect-ratio:40 / 20');
    assert.equal(caption.text, 'Figura 1');
    assert.equal(picture('  \n ').length, 1);
    const [placeholder] = picture('', 'https://example.org/x.png');
    assert.equal(placeholder.tag, 'div');
    assert.equal(placeholder.attrs.src, undefined);
  });

  it('should write texts and names as text in the markup, never as markup', () => {
    const image = buildPrintSvg({
      nodes: [node('n', 0, 0, { text: '<img src=x onerror="alert(1)"> & </div>' })],
      edges: [],
      groups: [{ id: 'g', name: 'A "quoted" <b>name</b>', nodeIds: ['n'], color: '1,2,3' }],
      selectedIds: [],
    });
    const markup = toMarkup(image.svg);
    assert.ok(markup.includes('&lt;img src=x onerror=&quot;alert(1)&quot;&gt; &amp; &lt;/div&gt;'));
    assert.ok(markup.includes('A &quot;quoted&quot; &lt;b&gt;name&lt;/b&gt;'));
    assert.equal((markup.match(/<img/g) ?? []).length, 0);
  });
});

// The node clipboard's cascade, the style keys that travel, and the sizes of a pasted image.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  COPY_STYLE_KEYS,
  applyStyleValues,
  createNodeClipboard,
  firstImageType,
  imageDisplaySize,
  reencodeType,
  storedImageSize,
  styleValues,
} from '../../src/app/main/pasterules.js';
import { FROM_PDF_BORDER, NODE_STYLE } from '../../src/app/model.js';

const note = (id, x, y, extra = {}) => ({
  id,
  projectId: 'p1',
  x,
  y,
  w: 220,
  h: 90,
  text: 'testo',
  source: null,
  image: null,
  style: { ...NODE_STYLE },
  ...extra,
});

function ids() {
  let n = 0;
  return () => `new-${++n}`;
}

describe('node clipboard', () => {
  it('three pastes cascade 20 units each; moving the last copies moves the next paste', () => {
    const clip = createNodeClipboard();
    const newId = ids();
    clip.copy([note('a', 100, 100)]);
    const places = [];
    let last;
    for (let i = 0; i < 3; i++) {
      [last] = clip.paste('p1', newId);
      places.push([last.x, last.y]);
    }
    assert.deepEqual(places, [
      [120, 120],
      [140, 140],
      [160, 160],
    ]);
    // The clipboard holds the pasted records themselves: a move made on the board counts.
    last.x = 500;
    last.y = 500;
    const [next] = clip.paste('p1', newId);
    assert.deepEqual([next.x, next.y], [520, 520]);
  });

  it('the first paste after a copy starts from the node as it was copied', () => {
    const clip = createNodeClipboard();
    const original = note('a', 100, 100, { source: { docId: 'd', page: 1, rects: [], text: 't' } });
    clip.copy([original]);
    original.x = 900;
    original.source.page = 7;
    const [copy] = clip.paste('p2', ids(), () => original);
    assert.deepEqual([copy.x, copy.y, copy.source.page], [120, 120, 1]);
  });

  it('after a paste, a re-bound record on the board (undo) is the source of the next one', () => {
    const clip = createNodeClipboard();
    clip.copy([note('a', 0, 0)]);
    const [first] = clip.paste('p1', ids());
    const rebound = { ...first, x: 300, y: 40 };
    const [second] = clip.paste(
      'p1',
      () => 'z',
      (held) => (held.id === first.id ? rebound : null),
    );
    assert.deepEqual([second.x, second.y], [320, 60]);
  });

  it('copies share nothing with the board, get new ids and the open project, keep the source', () => {
    const clip = createNodeClipboard();
    const a = note('a', 10, 20, { source: { docId: 'd1', page: 2, rects: [{ x: 1 }], text: 't' } });
    const b = note('b', 'abc', null);
    clip.copy([a, b]);
    const made = clip.paste('other', ids());
    assert.deepEqual(
      made.map((r) => [r.id, r.projectId, r.x, r.y]),
      [
        ['new-1', 'other', 30, 40],
        ['new-2', 'other', 20, 20],
      ],
    );
    assert.equal(made[0].source.docId, 'd1');
    made[0].style.bg = 'red';
    made[0].source.rects[0].x = 99;
    assert.equal(a.style.bg, NODE_STYLE.bg);
    assert.equal(a.source.rects[0].x, 1);
  });

  it('an empty copy leaves the clipboard as it was; an empty clipboard pastes nothing', () => {
    const clip = createNodeClipboard();
    assert.equal(clip.has(), false);
    assert.deepEqual(clip.paste('p1', ids()), []);
    assert.equal(clip.copy([]), 0);
    assert.equal(clip.copy(null), 0);
    clip.copy([note('a', 0, 0)]);
    assert.equal(clip.copy([]), 0);
    assert.equal(clip.has(), true);
  });
});

describe('copied style', () => {
  it('a red note pasted onto a node from the PDF changes its text and keeps its gold border', () => {
    const red = { ...NODE_STYLE, fg: '#e05555', bg: '#302020', bold: true, borderColor: '#ff0000', radius: 0 };
    const target = note('t', 0, 0, { style: { ...NODE_STYLE, borderColor: FROM_PDF_BORDER, borderWidth: 2 } });
    applyStyleValues(target, styleValues(red));
    assert.equal(target.style.fg, '#e05555');
    assert.equal(target.style.bg, '#302020');
    assert.equal(target.style.bold, true);
    assert.equal(target.style.borderColor, FROM_PDF_BORDER);
    assert.equal(target.style.borderWidth, 2);
    assert.equal(target.style.radius, NODE_STYLE.radius);
  });

  it('exactly the seven keys travel; a missing one travels as the default', () => {
    const values = styleValues({ fg: '#fff', borderColor: 'red', radius: 3 });
    assert.deepEqual(Object.keys(values), [...COPY_STYLE_KEYS]);
    assert.deepEqual(COPY_STYLE_KEYS, ['bg', 'fg', 'fontSize', 'bold', 'italic', 'underline', 'strike']);
    assert.equal(values.fg, '#fff');
    assert.equal(values.bg, NODE_STYLE.bg);
    const bare = { id: 'x', style: null };
    applyStyleValues(bare, values);
    assert.equal(bare.style.fg, '#fff');
    assert.equal(bare.style.borderColor, NODE_STYLE.borderColor);
  });
});

describe('pasted image sizes', () => {
  it('on the board: at most 400 × 300, never enlarged', () => {
    const cases = [
      [800, 600, { w: 400, h: 300 }],
      [1000, 200, { w: 400, h: 80 }],
      [120, 90, { w: 120, h: 90 }],
      [300, 1200, { w: 75, h: 300 }],
      [3840, 2160, { w: 400, h: 225 }],
      [4000, 1, { w: 400, h: 1 }],
      [0, 90, null],
      [NaN, 90, null],
      [100, -1, null],
    ];
    for (const [w, h, want] of cases) assert.deepEqual(imageDisplaySize(w, h), want, `${w} × ${h}`);
  });

  it('kept in the file: at most 1600 px on the longer side, re-encoded only when larger', () => {
    const cases = [
      [1600, 900, { w: 1600, h: 900, reencode: false }],
      [120, 90, { w: 120, h: 90, reencode: false }],
      [3840, 2160, { w: 1600, h: 900, reencode: true }],
      [1000, 2400, { w: 667, h: 1600, reencode: true }],
      [1601, 1, { w: 1600, h: 1, reencode: true }],
      [0, 0, null],
    ];
    for (const [w, h, want] of cases) assert.deepEqual(storedImageSize(w, h), want, `${w} × ${h}`);
  });

  it('only image media types are taken; photographs stay JPEG when re-encoded', () => {
    assert.equal(firstImageType(['text/plain', 'text/html', 'image/png', 'image/jpeg']), 'image/png');
    assert.equal(firstImageType(['text/plain', 'application/pdf', 'text/uri-list']), null);
    assert.equal(firstImageType(['image/', 'imagex/png']), null);
    assert.equal(firstImageType(['image/svg+xml', 'image/bmp']), 'image/bmp');
    assert.equal(firstImageType(['image/SVG+XML']), null);
    assert.equal(firstImageType([]), null);
    assert.equal(reencodeType('image/jpeg'), 'image/jpeg');
    assert.equal(reencodeType('image/png'), 'image/png');
    assert.equal(reencodeType('image/bmp'), 'image/png');
  });
});

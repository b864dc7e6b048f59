import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  faceFor,
  imagePart,
  loweredNotice,
  MAX_PNG_SIDE,
  pngSize,
  svgDocument,
  toXml,
  xmlText,
} from '../../src/app/imagesvg.js';

describe('image files', () => {
  it('should write texts as XML character data, dropping what XML cannot hold', () => {
    for (const [text, xml] of [
      ['a < b & "c" > d', 'a &lt; b &amp; "c" &gt; d'.replace('"c"', '&quot;c&quot;')],
      ['bell\u0007 tab\t nul\u0000', 'bell tab\t nul'],
      ['lone \uD800 pair \uD83D\uDE00', 'lone  pair \uD83D\uDE00'],
      [']]> in a note', ']]&gt; in a note'],
    ])
      assert.equal(xmlText(text), xml, JSON.stringify(text));
  });

  it('should close HTML elements and give the first one inside a foreignObject its namespace', () => {
    const tree = {
      tag: 'foreignObject',
      attrs: { x: 1 },
      children: [
        { tag: 'div', attrs: { class: 'n' }, children: [{ tag: 'img', attrs: { src: 'data:image/png;base64,AA' } }] },
      ],
    };
    assert.equal(
      toXml(tree),
      '<foreignObject x="1"><div xmlns="http://www.w3.org/1999/xhtml" class="n"><img src="data:image/png;base64,AA"/></div></foreignObject>',
    );
  });

  it('should put the faces and rules first in the root, at one pixel per unit', () => {
    const image = {
      svg: {
        tag: 'svg',
        attrs: { xmlns: 'http://www.w3.org/2000/svg', viewBox: '0 0 10 20' },
        children: [{ tag: 'rect' }],
      },
      box: { x: 0, y: 0, w: 10, h: 20 },
    };
    const doc = svgDocument(image, {
      css: '.print-node{color:red}',
      fonts: [{ family: 'DM Sans', weight: 400, base64: 'AAAA' }],
    });
    assert.match(doc, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<svg [^>]*width="10" height="20"><style><!\[CDATA\[/);
    assert.ok(doc.includes("font-weight:400;src:url(data:font/woff2;base64,AAAA) format('woff2')"));
    assert.ok(doc.includes('.print-node{color:red}'));
  });

  it('should embed only the faces the drawing is drawn with', () => {
    const fonts = [300, 400, 500, 600].map((weight) => ({ family: 'DM Sans', weight, base64: `F${weight}` }));
    const embedded = (children, css = '') =>
      [
        ...svgDocument(
          { svg: { tag: 'svg', attrs: { viewBox: '0 0 1 1' }, children }, box: { x: 0, y: 0, w: 1, h: 1 } },
          { css, fonts },
        ).matchAll(/base64,F(\d+)/g),
      ].map((m) => Number(m[1]));
    const text = (attrs) => [{ tag: 'text', attrs, text: 'a' }];
    for (const [what, children, css, weights] of [
      ['no weight asked', [{ tag: 'rect' }], '', [400]],
      ['a rule and a group name', text({ 'font-weight': 600 }), '.print-node{font-weight: 400}', [400, 600]],
      ['a bold node', [{ tag: 'div', attrs: { style: 'color:red;font-weight:600' } }], '', [400, 600]],
      ['bold beyond the faces', text({ 'font-weight': 'bold' }), '', [400, 600]],
      ['a light and a thin weight', text({ 'font-weight': 300 }), '.x{font-weight:100}', [300, 400]],
      ['a weight between faces', text({ 'font-weight': 450 }), '', [400, 500]],
      ['a relative weight', text({ 'font-weight': 'bolder' }), '', [300, 400, 500, 600]],
      ['the shorthand', [{ tag: 'rect' }], '.x{font: 12px sans-serif}', [300, 400, 500, 600]],
    ])
      assert.deepEqual(embedded(children, css), weights, what);
  });

  it('should match a weight to the face a browser would draw it with', () => {
    for (const [weight, faces, face] of [
      [400, [300, 500, 600], 500],
      [450, [300, 400, 600], 400],
      [500, [300, 400, 600], 400],
      [300, [400, 600], 400],
      [200, [100, 300], 100],
      [700, [300, 400, 600], 600],
      [550, [500, 600], 600],
    ])
      assert.equal(faceFor(weight, faces), face, `${weight} among ${faces}`);
  });

  it('should size the PNG at the scale asked, lowering it to keep the longer side within the cap and saying so', () => {
    for (const [w, h, scale, expected] of [
      [1000, 500, 2, { scale: 2, width: 2000, height: 1000, lowered: false }],
      [1000.4, 500.6, 1, { scale: 1, width: 1000, height: 501, lowered: false }],
      [10000, 2500, 4, { scale: MAX_PNG_SIDE / 10000, width: MAX_PNG_SIDE, height: 4096, lowered: true }],
      [0.1, 0.1, 1, { scale: 1, width: 1, height: 1, lowered: false }],
    ])
      assert.deepEqual(pngSize(w, h, scale), expected, `${w}×${h} at ${scale}`);
    assert.equal(
      loweredNotice(4, pngSize(10000, 2500, 4), 10000),
      'Immagine esportata a 1,63× invece di 4× (16.384 × 4.096 px): il lato più lungo non supera 16.384 px',
    );
  });

  it('should keep in a band of the image the page and the elements reaching into it, seen through the band', () => {
    const at = (y, h) => ({ x: 0, y, w: 100, h });
    const image = {
      svg: {
        tag: 'svg',
        attrs: { xmlns: 'http://www.w3.org/2000/svg', viewBox: '0 0 100 300' },
        children: [
          { tag: 'rect', attrs: { fill: '#101217' } },
          { tag: 'foreignObject', text: 'above', box: at(0, 90) },
          { tag: 'foreignObject', text: 'across', box: at(80, 60) },
          { tag: 'path', text: 'edge touching', box: at(140, 20) },
          { tag: 'foreignObject', text: 'below', box: at(200, 90) },
        ],
      },
      box: at(0, 300),
    };
    const band = imagePart(image, at(100, 40));
    assert.deepEqual(
      band.svg.children.map((c) => c.text ?? c.tag),
      ['rect', 'across', 'edge touching'],
    );
    assert.equal(band.svg.attrs.viewBox, '0 100 100 40');
    assert.equal(image.svg.attrs.viewBox, '0 0 100 300', 'the whole image is left as it was');
    assert.match(svgDocument(band, { css: '', fonts: [] }), /width="100" height="40"/);
  });
});

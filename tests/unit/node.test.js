import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { NODE_STYLE, FROM_PDF_BORDER } from '../../src/app/model.js';
import { nodeGeometry, safeColor, safeImageUrl, styleDeclarations, textOf } from '../../src/app/canvas/nodestyle.js';

describe('colours read from a file', () => {
  it('should draw token references, hex, rgb()/rgba() and named colours as they are', () => {
    for (const c of [
      'var(--bg3)',
      'var(--text)',
      '#c8a96e',
      '#FFF',
      '#0f11177f',
      'rgba(200,169,110,.55)',
      FROM_PDF_BORDER,
      'rgb(10, 20, 30)',
      'rgb(10 20 30 / 50%)',
      'RGBA(1,2,3,0.5)',
      'red',
      'RebeccaPurple',
      'transparent',
    ]) {
      assert.equal(safeColor(c), c, c);
    }
  });

  it('should ignore anything that could load, inject or compute', () => {
    for (const c of [
      'url(https://example.org/x.png)',
      'url(data:image/png;base64,AAAA)',
      'red; background-image: url(x)',
      'var(--bg3); color: red',
      'var(--bg3, url(x))',
      'expression(alert(1))',
      'calc(1px + 2px)',
      'rgb(1,2,3) url(x)',
      'rgba(1,2,3,.5))',
      'image-set("x.png" 1x)',
      '#12345',
      '#ggg',
      'notacolour',
      '',
      42,
      null,
      undefined,
      { toString: () => 'red' },
    ]) {
      assert.equal(safeColor(c), null, String(c));
    }
  });
});

describe('pictures read from a file', () => {
  it('should draw only an inline raster image address', () => {
    for (const good of [
      'data:image/png;base64,iVBORw0KGgo=',
      'data:image/jpeg;base64,/9j/4AAQ',
      'data:image/JPG;base64,/9j/',
      'data:image/gif;base64,R0lGODlh',
      'data:image/webp;base64,UklGR',
    ]) {
      assert.equal(safeImageUrl(good), good, good);
    }
    for (const bad of [
      'data:image/svg+xml;charset=utf-8,%3Csvg%3E%3C/svg%3E',
      'data:image/svg+xml;base64,PHN2Zz4=',
      'data:image/png+xml;base64,PHN2Zz4=',
      'data:image/x-icon;base64,AAAB',
      'data:image/;base64,AAAA',
      'https://example.org/a.png',
      'file:///etc/passwd',
      'javascript:alert(1)',
      'data:text/html;base64,PGgxPg==',
      'data:image/png;base64,AAA") , url("https://example.org/',
      ' data:image/png;base64,AAAA',
      'blob:tramelot://app/1234',
      '',
      null,
      {},
    ]) {
      assert.equal(safeImageUrl(bad), null, String(bad));
    }
  });
});

describe('odd geometry', () => {
  it('should draw usable values as they are and fall back for the rest', () => {
    const cases = [
      [
        { x: 10, y: -20, w: 300, h: 120 },
        { x: 10, y: -20, w: 300, h: 120 },
      ],
      [
        { x: 0.5, y: 1e6, w: 0, h: 0 },
        { x: 0.5, y: 1e6, w: 0, h: 0 },
      ],
      [{}, { x: 0, y: 0, w: 220, h: 90 }],
      [
        { x: '10', y: null, w: '300', h: true },
        { x: 0, y: 0, w: 220, h: 90 },
      ],
      [
        { x: NaN, y: Infinity, w: -5, h: -Infinity },
        { x: 0, y: 0, w: 220, h: 90 },
      ],
    ];
    for (const [record, box] of cases) assert.deepEqual(nodeGeometry(record), box, JSON.stringify(record));
  });

  it('should show text as text whatever the record holds', () => {
    const cases = [
      ['<b>tag</b>', '<b>tag</b>'],
      [12, '12'],
      [false, 'false'],
      [null, ''],
      [undefined, ''],
      [{ a: 1 }, ''],
      [['x'], ''],
    ];
    for (const [text, shown] of cases) assert.equal(textOf(text), shown, String(text));
  });
});

describe('style declarations', () => {
  it('should write nothing for the default style, so the style sheet draws it', () => {
    assert.deepEqual(styleDeclarations({ ...NODE_STYLE }), {});
  });

  it('should write every value that differs from the defaults', () => {
    const style = {
      bg: '#112233',
      fg: 'white',
      borderColor: FROM_PDF_BORDER,
      borderWidth: 3,
      radius: 0,
      fontSize: 18,
      bold: true,
      italic: true,
      underline: true,
      strike: true,
      align: 'right',
      verticalAlign: 'bottom',
    };
    assert.deepEqual(styleDeclarations(style), {
      'background-color': '#112233',
      color: 'white',
      'border-color': FROM_PDF_BORDER,
      'border-width': '3px',
      'border-radius': '0px',
      'font-size': '18px',
      'font-weight': '600',
      'font-style': 'italic',
      'text-decoration-line': 'underline line-through',
      'text-align': 'right',
      'justify-content': 'flex-end',
    });
  });

  it('should map each alignment and decoration on its own', () => {
    const cases = [
      [{ verticalAlign: 'top' }, { 'justify-content': 'flex-start' }],
      [{ verticalAlign: 'center' }, {}],
      [{ align: 'center' }, { 'text-align': 'center' }],
      [{ strike: true }, { 'text-decoration-line': 'line-through' }],
      [{ underline: true }, { 'text-decoration-line': 'underline' }],
    ];
    for (const [style, decl] of cases) assert.deepEqual(styleDeclarations(style), decl, JSON.stringify(style));
  });

  it('should leave unusable values to the defaults instead of drawing or throwing', () => {
    const cases = [
      null,
      undefined,
      'bold',
      [],
      {
        bg: 'url(https://example.org/track.png)',
        fg: 'red;position:fixed',
        borderColor: 'var(--x, url(a))',
        borderWidth: -1,
        radius: 'NaN',
        fontSize: 0,
        bold: 'yes',
        italic: 1,
        underline: 'true',
        align: 'justify',
        verticalAlign: 'constructor',
      },
      { borderWidth: Infinity, fontSize: 10000, radius: NaN, align: 'toString', verticalAlign: '__proto__' },
    ];
    for (const style of cases) assert.deepEqual(styleDeclarations(style), {}, JSON.stringify(style));
  });
});

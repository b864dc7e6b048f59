import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  MAX_QUERY,
  findInPage,
  compileQuery,
  hitRects,
  hitText,
  pageText,
  snippet,
} from '../../src/app/pdf/findtext.js';

// A portrait page 600 units high, unrotated: PDF space has y downward from its top.
const VIEWPORT = [1, 0, 0, -1, 0, 600];
/** A run of text at (x, baseline y) in the PDF's own space, 10 units high, 6 units a character. */
const run = (str, x, y, hasEOL = false) => ({ str, transform: [10, 0, 0, 10, x, y], width: str.length * 6, hasEOL });

function find(items, query) {
  const page = pageText(items, VIEWPORT);
  return findInPage(page, compileQuery(query)).map((hit) => page.text.slice(hit.start, hit.end));
}

describe('finding in a page', () => {
  it('should match across runs, line ends, hyphenated line ends, accents and case', () => {
    const cases = [
      ['inside one run', [run('La cellula eucariote', 0, 500)], 'cellula', ['cellula']],
      ['case and accents', [run('Perché PERCHE perche', 0, 500)], 'perché', ['Perché', 'PERCHE', 'perche']],
      ['across runs', [run('mito', 0, 500), run('condrio', 24, 500)], 'mitocondrio', ['mitocondrio']],
      [
        'across a line end',
        [run('il nucleo', 0, 500, true), run('contiene', 0, 488)],
        'nucleo contiene',
        ['nucleo\ncontiene'],
      ],
      [
        'a hyphen at a line end joins the word',
        [run('è impor-', 0, 500, true), run('tante', 0, 488)],
        'importante',
        ['impor-\ntante'],
      ],
      ['a hyphen inside a line stays', [run('socio-economico', 0, 500)], 'socioeconomico', []],
      ['blanks fold', [run('due   spazi', 0, 500)], 'due spazi', ['due   spazi']],
      ['regular-expression characters are literal', [run('a.b a*b (c)', 0, 500)], 'a*b', ['a*b']],
      ['a query of blanks finds nothing', [run('a b', 0, 500)], '   ', []],
      ['hits do not overlap', [run('aaaa', 0, 500)], 'aa', ['aa', 'aa']],
      ['a character outside the basic plane', [run('x 𝐀bc y', 0, 500)], '𝐀b', ['𝐀b']],
      ['no text', [], 'x', []],
      ['accents written apart', [run('Perche\u0301 no', 0, 500)], 'perché', ['Perche\u0301']],
      ['an accent alone finds nothing', [run('e\u0301', 0, 500)], '\u0301', []],
      [
        'accents apart, blanks and a hyphenated line end together',
        [run('  e\u0300  impor-', 0, 500, true), run('tante  cosi\u0300', 0, 488)],
        'È importante così',
        ['e\u0300  impor-\ntante  cosi\u0300'],
      ],
      ['a hit never takes the hyphen after it', [run('un par-', 0, 500, true), run('tito', 0, 488)], 'par', ['par']],
      ['a final sigma is any sigma', [run('ΛΟΓΟΣ λόγος', 0, 500)], 'λογοσ', ['ΛΟΓΟΣ', 'λόγος']],
      ['capitals with accents', [run('PERCHÉ È COSÌ', 0, 500)], 'perche e cosi', ['PERCHÉ È COSÌ']],
      ['accents written apart', [run('Perche\u0301 no', 0, 500)], 'perché', ['Perche\u0301']],
      [
        'accents apart with blanks and a hyphenated line end',
        [run('  e\u0300  impor-', 0, 500, true), run('tante  cosi\u0300', 0, 488)],
        'è importante così',
        ['e\u0300  impor-\ntante  cosi\u0300'],
      ],
      ['a final sigma is any sigma', [run('ΛΟΓΟΣ λόγος', 0, 500)], 'λογοσ', ['ΛΟΓΟΣ', 'λόγος']],
      ['a letter that lower-cases longer', [run('İstanbul istanbul', 0, 500)], 'istanbul', ['İstanbul', 'istanbul']],
    ];
    for (const [name, items, query, hits] of cases) assert.deepEqual(find(items, query), hits, name);
  });

  it('should cut a long query to 500 characters', () => {
    const hits = find([run('a'.repeat(1200), 0, 500)], 'a'.repeat(10000));
    assert.deepEqual(
      hits.map((h) => h.length),
      [MAX_QUERY, MAX_QUERY],
    );
    assert.equal(compileQuery(42), null);
  });
});

describe('boxes of a hit', () => {
  it('should cover the hit’s share of each run, one box per line, in PDF space', () => {
    const page = pageText([run('il nucleo', 100, 500, true), run('contiene il DNA', 100, 488)], VIEWPORT);
    const [hit] = findInPage(page, compileQuery('nucleo contiene'));
    const rects = hitRects(page, hit);
    assert.equal(rects.length, 2);
    const [first, second] = rects;
    assert.deepEqual([first.x, first.y, first.w, first.h], [118, 90, 36, 10]);
    assert.deepEqual([second.x, second.y, second.w, second.h], [100, 102, 48, 10]);
  });

  it('should follow the widths of the run’s face when they can be measured, and share evenly otherwise', () => {
    // A face where "m" is three times as wide as any other letter; runs 6 units a character.
    const measure = (text, face) =>
      face === 'sans-serif' ? [...text].reduce((w, c) => w + (c === 'm' ? 3 : 1), 0) : 0;
    const styles = { f1: { fontFamily: 'sans-serif' }, f2: { fontFamily: 'monospace' } };
    const at = (str, font) => ({ ...run(str, 100, 500), fontName: font });
    for (const [name, item, query, x, w] of [
      ['measured', at('mmm ab', 'f1'), 'ab', 100 + (36 * 10) / 12, (36 * 2) / 12],
      ['no width measured', at('mmm ab', 'f2'), 'ab', 124, 12],
      ['no style', at('mmm ab', 'f3'), 'ab', 124, 12],
    ]) {
      const page = pageText([item], VIEWPORT, styles);
      const [hit] = findInPage(page, compileQuery(query));
      const [box] = hitRects(page, hit, measure);
      assert.deepEqual([box.x, box.w], [x, w], name);
    }
  });

  it('should share a run that reads down or up the page along its length', () => {
    const turned = (str, transform) => ({ str, transform, width: str.length * 6 });
    for (const [name, transform, box] of [
      ['down', [0, -10, 10, 0, 100, 500], [100, 112, 10, 12]],
      ['up', [0, 10, -10, 0, 100, 500], [90, 76, 10, 12]],
    ]) {
      const page = pageText([turned('abcdef', transform)], VIEWPORT);
      const [hit] = findInPage(page, compileQuery('cd'));
      const [r] = hitRects(page, hit);
      assert.deepEqual([r.x, r.y, r.w, r.h].map(Math.round), box, name);
    }
  });

  it('should draw nothing for runs without a usable box', () => {
    const page = pageText([{ str: 'senza forma' }, { str: 'x', transform: [1, 0, 0, NaN, 0, 0], width: 1 }], VIEWPORT);
    const [hit] = findInPage(page, compileQuery('forma'));
    assert.deepEqual(hitRects(page, hit), []);
  });
});

describe('snippets', () => {
  const text = `${'prima parte del testo '.repeat(8)}la parola cercata sta qui ${'e poi il resto della pagina '.repeat(8)}`;

  it('should keep the hit whole inside about 80 characters, cut at spaces', () => {
    const start = text.indexOf('cercata');
    const s = snippet(text, { start, end: start + 7 });
    assert.equal(s.hit, 'cercata');
    const whole = s.before + s.hit + s.after;
    assert.ok(whole.length <= 84 && whole.length >= 60, `${whole.length}: ${whole}`);
    assert.ok(s.before.startsWith('…') && s.after.endsWith('…'));
    assert.ok(text.includes(` ${s.before.slice(1)}`), `the snippet starts with a whole word: ${s.before}`);
    assert.ok(text.includes(`${s.after.slice(0, -1)} `), `the snippet ends with a whole word: ${s.after}`);
  });

  it('should never split a character', () => {
    const emoji = `${'😀'.repeat(60)}hit${'é'.normalize('NFD').repeat(60)}`;
    const start = emoji.indexOf('hit');
    const s = snippet(emoji, { start, end: start + 3 });
    for (const part of [s.before, s.after]) {
      assert.doesNotMatch(part, /^[\udc00-\udfff]|[\ud800-\udbff]$/, 'no half pair');
    }
    assert.doesNotMatch(s.after.replace(/…$/, ''), /e$/, 'the accent stays with its letter');
  });

  it('should show line ends as spaces and the text at the start or end without an ellipsis', () => {
    const t = 'Titolo\ndella pagina';
    const s = snippet(t, { start: 7, end: 12 });
    assert.deepEqual(s, { before: 'Titolo ', hit: 'della', after: ' pagina' });
  });

  it('should give a hit as a passage, hyphenated line ends joined', () => {
    assert.equal(hitText('è impor-\ntante e\nvero', { start: 0, end: 21 }), 'è importante e vero');
  });
});

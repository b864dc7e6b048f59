import { describe, it, mock, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  buildExport,
  downloadJSON,
  exportFilename,
  parseImport,
  toJSONText,
  EXPORT_FORMAT,
  EXPORT_VERSION,
} from '../../src/app/export.js';
import { MAX_NESTING, TOO_DEEP_TO_SAVE, nestingDepth } from '../../src/app/serialize.js';
import { newProject } from '../../src/app/model.js';
import { sampleProject, SAVED_AT } from './helpers/sample-project.js';

const fixture = (name) => readFileSync(new URL(`../fixtures/serialize/${name}`, import.meta.url), 'utf8');

afterEach(() => mock.timers.reset());

describe('the text form', () => {
  it('writes an export character for character as the fixture', () => {
    mock.timers.enable({ apis: ['Date'], now: SAVED_AT });
    assert.equal(toJSONText(buildExport(sampleProject())), fixture('export.json'));
  });

  it('leaves out Blobs and undefined, writes what JSON cannot hold as 0 and null', () => {
    const text = toJSONText({ a: -0, b: NaN, c: Infinity, d: undefined, blob: new Blob(['x']), e: [] });
    assert.equal(text, '{\n  "a": 0,\n  "b": null,\n  "c": null,\n  "e": []\n}');
  });

  it('writes only what the host reads back: lone surrogates as U+FFFD, nesting past the limit refused', () => {
    const cases = [
      ['a lone high surrogate', 'a\ud83db', '"a\\ufffdb"'],
      ['a lone low one, then a pair', '\udc00\ud83d\ude00', '"\\ufffd😀"'],
      ['two highs', '\ud800\ud800', '"\\ufffd\\ufffd"'],
      ['a backslash before u', '\\ud800', '"\\\\ud800"'],
    ];
    for (const [label, value, written] of cases) assert.equal(toJSONText(value), written, label);
    // Keys too: JSON.stringify escapes a lone surrogate wherever it stands.
    assert.equal(toJSONText({ ['k\udfff']: 1 }), '{\n  "k\\ufffd": 1\n}');
    const nested = (depth) => JSON.parse('['.repeat(depth) + ']'.repeat(depth));
    assert.equal(JSON.parse(toJSONText(nested(MAX_NESTING))).length, 1);
    assert.throws(() => toJSONText(nested(MAX_NESTING + 1)), { message: TOO_DEEP_TO_SAVE });
    // Brackets inside texts are not nesting.
    assert.equal(nestingDepth(toJSONText({ t: '['.repeat(500) + '\\"{' })), 1);
  });

  it('reads numbers back to the very same value', () => {
    const values = [0.1 + 0.2, 123.456, 1 / 3, -1e-7, 2 ** 53 + 2, 5e-324];
    assert.deepEqual(JSON.parse(toJSONText(values)), values);
  });
});

describe('buildExport', () => {
  it('an empty project exports empty lists, and no savedAt', () => {
    mock.timers.enable({ apis: ['Date'], now: SAVED_AT });
    const project = newProject('Vuoto');
    const out = buildExport({ project, documents: [], nodes: [], edges: [], groups: [] });
    assert.deepEqual(Object.keys(out), [
      'format',
      'version',
      'exportedAt',
      'note',
      'project',
      'documents',
      'nodes',
      'edges',
      'groups',
    ]);
    assert.equal(out.format, EXPORT_FORMAT);
    assert.equal(out.version, EXPORT_VERSION);
    assert.equal(out.exportedAt, '2027-03-05T14:07:09.123Z');
    assert.deepEqual([out.documents, out.nodes, out.edges, out.groups], [[], [], [], []]);
  });

  it('carries six project keys, four document keys, and nodes untouched', () => {
    const sample = sampleProject();
    const out = buildExport(sample);
    assert.deepEqual(Object.keys(out.project), ['id', 'name', 'createdAt', 'updatedAt', 'viewport', 'splitRatio']);
    assert.deepEqual(Object.keys(out.documents[0]), ['id', 'name', 'pageCount', 'addedAt']);
    assert.equal(out.nodes[0], sample.nodes[0]);
    assert.equal(out.nodes[0].projectId, sample.project.id);
    assert.equal(out.nodes[0].source, sample.nodes[0].source);
  });
});

describe('downloadJSON', () => {
  it('downloads the text as application/json and releases the link 1000 ms later', async () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    const events = [];
    let blob;
    const link = {
      style: {},
      click: () => events.push(`click ${link.download} ${link.href}`),
      remove: () => events.push('remove'),
    };
    const saved = { document: globalThis.document, create: URL.createObjectURL, revoke: URL.revokeObjectURL };
    globalThis.document = {
      createElement: (tag) => (assert.equal(tag, 'a'), link),
      body: { appendChild: () => events.push('append') },
    };
    URL.createObjectURL = (b) => ((blob = b), 'blob:x');
    URL.revokeObjectURL = (url) => events.push(`revoke ${url}`);
    try {
      downloadJSON({ a: 'è' }, 'nome_05-03-2027.json');
      assert.deepEqual(events, ['append', 'click nome_05-03-2027.json blob:x', 'remove']);
      mock.timers.tick(999);
      assert.equal(events.length, 3);
      mock.timers.tick(1);
      assert.equal(events[3], 'revoke blob:x');
      assert.equal(blob.type, 'application/json');
      assert.equal(await blob.text(), '{\n  "a": "è"\n}');
    } finally {
      globalThis.document = saved.document;
      URL.createObjectURL = saved.create;
      URL.revokeObjectURL = saved.revoke;
    }
  });
});

describe('exportFilename', () => {
  it('slugs the name and appends the local date', () => {
    mock.timers.enable({ apis: ['Date'], now: new Date(2027, 2, 5, 10, 30).getTime() });
    const cases = [
      ['Nome progetto', 'nome-progetto_05-03-2027.json'],
      ['Però è', 'per_05-03-2027.json'],
      ['èàù', 'progetto_05-03-2027.json'],
      [' Fisica', 'fisica_05-03-2027.json'],
      ['--Cap. 1: introduzione!!', 'cap-1-introduzione_05-03-2027.json'],
      ['', 'progetto_05-03-2027.json'],
    ];
    for (const [name, expected] of cases) assert.equal(exportFilename(name), expected, name);
  });
});

describe('parseImport', () => {
  const file = (text, name = 'progetto.json') => ({ name, text: async () => text });
  const valid = { format: 'tramelot', version: 1, project: {}, documents: [], nodes: [], edges: [], groups: [] };
  const withFields = (fields) => JSON.stringify({ ...valid, ...fields });
  const without = (key) => JSON.stringify({ ...valid, [key]: undefined });

  it('refuses bad files with the message of the first check that fails', async () => {
    const cases = [
      ['not JSON', '{"format": "tramelot",', '"progetto.json" non è un file JSON leggibile'],
      ['null', 'null', '"progetto.json" non è un progetto TRAMELOT'],
      ['a list', '[]', '"progetto.json" non è un progetto TRAMELOT'],
      ['a wrong format', withFields({ format: 'Tramelot' }), '"progetto.json" non è un progetto TRAMELOT'],
      ['version 2', withFields({ version: 2 }), 'Il file viene da una versione più recente di TRAMELOT'],
      [
        'version "2" and no project',
        withFields({ version: '2', project: undefined }),
        'Il file viene da una versione più recente di TRAMELOT',
      ],
      ['project missing', without('project'), 'Il file è incompleto: manca "project"'],
      ['project false', withFields({ project: false }), 'Il file è incompleto: manca "project"'],
      ['project 0', withFields({ project: 0 }), 'Il file è incompleto: manca "project"'],
      ['project ""', withFields({ project: '' }), 'Il file è incompleto: manca "project"'],
      ['project text', withFields({ project: 'x' }), 'Il file è incompleto: manca "project"'],
      ['project null', withFields({ project: null }), 'Il file è incompleto: manca "project"'],
      ['nodes an object', withFields({ nodes: {} }), 'Il file è incompleto o malformato: "nodes"'],
      ['edges missing', without('edges'), 'Il file è incompleto o malformato: "edges"'],
      ['groups null', withFields({ groups: null }), 'Il file è incompleto o malformato: "groups"'],
      ['nodes before edges', withFields({ nodes: 1, edges: 1 }), 'Il file è incompleto o malformato: "nodes"'],
      ['documents an object', withFields({ documents: {} }), 'Il file è malformato: "documents"'],
      ['documents null', withFields({ documents: null }), 'Il file è malformato: "documents"'],
    ];
    for (const [label, text, message] of cases) {
      await assert.rejects(parseImport(file(text)), { message }, label);
    }
  });

  // Each of these froze the window or stopped every later save, at every start.
  it('refuses a file too large, too deeply nested or with a note too long, and says why', async () => {
    const deep = (depth) =>
      withFields({ nodes: [{ id: 'n', extra: JSON.parse('['.repeat(depth) + ']'.repeat(depth)) }] });
    const note = (length) => withFields({ nodes: [{ id: 'n', text: 'a'.repeat(length) }] });
    const cases = [
      [
        'over 64 MB',
        { ...file(withFields({})), size: 64 * 1024 * 1024 + 1 },
        '"progetto.json" è troppo grande per essere importato: il limite è 64 MB',
      ],
      [
        'nested 200,000 deep',
        file('{"format":"tramelot","x":' + '['.repeat(200000) + ']'.repeat(200000) + '}'),
        '"progetto.json" ha dati annidati oltre 100 livelli: non è un progetto TRAMELOT',
      ],
      [
        'nested one level too deep',
        file(deep(MAX_NESTING - 2)),
        '"progetto.json" ha dati annidati oltre 100 livelli: non è un progetto TRAMELOT',
      ],
      [
        'a note of 100,001 characters',
        file(note(100001)),
        '"progetto.json" ha una nota di 100.001 caratteri: il limite è 100.000',
      ],
    ];
    for (const [label, f, message] of cases) await assert.rejects(parseImport(f), { message }, label);
    // Right at each limit the file is taken, and a lone surrogate reads as U+FFFD.
    assert.equal((await parseImport({ ...file(note(100000)), size: 64 * 1024 * 1024 })).nodes[0].text.length, 100000);
    assert.ok(await parseImport(file(deep(MAX_NESTING - 3))));
    const lone = await parseImport(file(withFields({ nodes: [{ id: 'n', text: 'x\ud83d' }] })));
    assert.equal(lone.nodes[0].text, 'x\ufffd');
  });

  it('names the file between straight double quotes, also when it cannot be read', async () => {
    await assert.rejects(parseImport(file('x', 'Mio file.json')), {
      message: '"Mio file.json" non è un file JSON leggibile',
    });
    const unreadable = { name: 'a.json', text: async () => Promise.reject(new Error('NotReadableError')) };
    await assert.rejects(parseImport(unreadable), { message: '"a.json" non è un file JSON leggibile' });
  });

  it('accepts good files and keeps every key, with documents defaulting to a list', async () => {
    const cases = [
      ['version 0', withFields({ version: 0 })],
      ['no version', without('version')],
      ['a non-numeric version', withFields({ version: 'uno' })],
      ['a version no number can be made of', withFields({ version: { toString: false } })],
      ['project a list', withFields({ project: [] })],
      ['no documents', without('documents')],
    ];
    for (const [label, text] of cases) {
      const parsed = await parseImport(file(text));
      assert.deepEqual(parsed.documents, [], label);
    }
    const full = await parseImport(file(withFields({ extra: 1, nodes: [{ id: 'n' }] })));
    assert.equal(full.extra, 1);
    assert.deepEqual(full.nodes, [{ id: 'n' }]);
  });
});

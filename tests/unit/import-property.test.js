// Project files are outside input: they travel through sync folders, zip files and e-mail, and
// may have been written by hand. Whatever a file holds, reading it gives a project or one of the
// Italian refusals, never another failure, and a refused file creates nothing.

import { describe, it, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import fc from 'fast-check';
import { parseImport } from '../../src/app/export.js';
import { MAX_NESTING, nestingDepth, wellFormedEscapes } from '../../src/app/serialize.js';
import { importedProject, importRecords } from '../../src/app/home/records.js';
import * as store from '../../src/app/store.js';
import { createFakeHost } from './helpers/fake-host.js';
import { FakeStorage } from './helpers/fake-storage.js';

const EXPORT_TEXT = readFileSync(new URL('../fixtures/home/export-three-pdfs.json', import.meta.url), 'utf8');
const NAME = 'progetto.json';

const REFUSALS = [
  `"${NAME}" non è un file JSON leggibile`,
  `"${NAME}" non è un progetto TRAMELOT`,
  'Il file viene da una versione più recente di TRAMELOT',
  'Il file è incompleto: manca "project"',
  'Il file è incompleto o malformato: "nodes"',
  'Il file è incompleto o malformato: "edges"',
  'Il file è incompleto o malformato: "groups"',
  'Il file è malformato: "documents"',
  `"${NAME}" ha dati annidati oltre 100 livelli: non è un progetto TRAMELOT`,
  `"${NAME}" ha una nota di 100.001 caratteri: il limite è 100.000`,
];

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
// A list may also be written as an object keyed by id: its values are the records.
const recordsIn = (list) =>
  Array.isArray(list) ? list.filter(isRecord).length : isRecord(list) ? Object.values(list).filter(isRecord).length : 0;

// --- texts -------------------------------------------------------------------------------------

const anyJson = fc.jsonValue({ maxDepth: 3 });
const text = fc.string({ maxLength: 40 });
const record = fc.dictionary(
  fc.constantFrom('id', 'projectId', 'from', 'to', 'nodeIds', 'style', 'text', 'name'),
  anyJson,
  {
    maxKeys: 5,
  },
);
const list = fc.oneof(fc.array(fc.oneof(record, anyJson), { maxLength: 6 }), anyJson);
const maybe = (arb) => fc.option(arb, { nil: undefined });

/** Objects shaped like a project file, each part either right or anything at all. */
const projectLike = fc
  .record({
    format: fc.oneof(fc.constant('tramelot'), fc.constant('tramelot'), anyJson),
    version: maybe(fc.oneof(fc.constantFrom(0, 1, 2, '1', '2', '', null, 1.5, -1), anyJson)),
    project: maybe(fc.oneof(fc.record({ name: maybe(fc.oneof(text, anyJson)), id: maybe(text) }), anyJson)),
    documents: maybe(list),
    nodes: maybe(list),
    edges: maybe(list),
    groups: maybe(list),
  })
  .map((o) => JSON.stringify(o));

/** A real export file with a few characters deleted, inserted or replaced. */
const mutated = fc
  .array(fc.tuple(fc.nat(EXPORT_TEXT.length), fc.nat(12), fc.string({ maxLength: 3 })), { minLength: 1, maxLength: 4 })
  .map((edits) => edits.reduce((t, [at, cut, put]) => t.slice(0, at) + put + t.slice(at + cut), EXPORT_TEXT));

const fileText = fc.oneof(
  projectLike,
  projectLike,
  mutated,
  anyJson.map((v) => JSON.stringify(v)),
  fc.string(),
);

/**
 * A project-shaped file with one of the values that once froze the window or hid a project
 * spliced into a note: a lone surrogate, a number out of a double's range, nesting around the
 * limit, a note around the length limit.
 */
const hostileValue = fc.oneof(
  fc.constantFrom('"\\ud83d"', '"a\\udc00b\\ud83d\\ude00"', '1e400', '-1E+999', '"\\\\ud800"'),
  fc.integer({ min: MAX_NESTING - 5, max: MAX_NESTING + 2 }).map((d) => '['.repeat(d) + ']'.repeat(d)),
  fc.constantFrom(100000, 100001).map((n) => JSON.stringify('x'.repeat(n))),
);
const hostileText = fc.tuple(projectLike, hostileValue, fc.constantFrom('text', 'extra')).map(([t, value, key]) => {
  const data = JSON.parse(t);
  data.format = 'tramelot';
  data.project = isRecord(data.project) ? data.project : {};
  for (const k of ['nodes', 'edges', 'groups']) if (!Array.isArray(data[k])) data[k] = [];
  data.nodes.push({ id: 'hostile', [key]: '@HOSTILE@' });
  return JSON.stringify(data).replace('"@HOSTILE@"', value);
});

const asFile = (t) => ({ name: NAME, text: async () => t });

// --- the store over a fake host ------------------------------------------------------------------

let host;
function freshStore() {
  store._resetForTests();
  host = createFakeHost();
  globalThis.tramelotHost = host.bridge;
  globalThis.localStorage = new FakeStorage();
  localStorage.setItem('tramelot.projectsDir', '/home/studente/Progetti');
}
afterEach(() => {
  store._resetForTests();
  delete globalThis.tramelotHost;
  delete globalThis.localStorage;
});

/** The home screen's import, step by step as it runs it. */
async function importFile(t) {
  const data = await parseImport(asFile(t));
  const project = importedProject(data.project, data.documents);
  await store.projects.add(project);
  const records = importRecords(data, project.id);
  for (const node of records.nodes) await store.nodes.put(node);
  for (const edge of records.edges) await store.edges.put(edge);
  for (const group of records.groups) await store.groups.put(group);
  await store.flushAll();
  return { data, project };
}

describe('hostile project files', () => {
  it('an import yields a project or an Italian refusal, and a refused file creates nothing', async () => {
    await fc.assert(
      fc.asyncProperty(fileText, async (t) => {
        freshStore();
        let outcome;
        try {
          outcome = await importFile(t);
        } catch (err) {
          assert.ok(err instanceof Error && REFUSALS.includes(err.message), `unexpected failure: ${err?.stack ?? err}`);
          assert.deepEqual(host.calls, [], 'a refused file reaches no host command');
          return;
        }
        const { data, project } = outcome;
        assert.equal(host.callsOf('create_project').length, 1);
        // The new project lists, loads, and holds every node record of the file.
        store._resetForTests();
        const summaries = await store.projects.list();
        assert.deepEqual(
          summaries.map((s) => s.id),
          [project.id],
        );
        assert.equal((await store.nodes.listByProject(project.id)).length, recordsIn(data.nodes));
        assert.equal((await store.projects.get(project.id)).pendingDocs.length, recordsIn(data.documents));
      }),
      { numRuns: 400 },
    );
  });

  it('a hostile value imports or is refused, and what is written the host reads back', async () => {
    await fc.assert(
      fc.asyncProperty(hostileText, async (t) => {
        freshStore();
        let outcome;
        try {
          outcome = await importFile(t);
        } catch (err) {
          assert.ok(err instanceof Error && REFUSALS.includes(err.message), `unexpected failure: ${err?.stack ?? err}`);
          assert.deepEqual(host.calls, [], 'a refused file reaches no host command');
          return;
        }
        const text = [...host.disk.values()][0].json;
        assert.equal(wellFormedEscapes(text), text, 'no lone surrogate is written');
        assert.ok(nestingDepth(text) <= MAX_NESTING, 'no nesting the host cannot read');
        const written = JSON.parse(text);
        assert.equal(written.nodes.length, recordsIn(outcome.data.nodes));
      }),
      { numRuns: 150 },
    );
  });

  it('a project.json holding anything opens without failing and loses no record at the next save', async () => {
    const asProjectFile = fc.oneof(projectLike, mutated).map((t) => {
      // Only what the host lists reaches the store: the format and a project with an id.
      try {
        const data = JSON.parse(t);
        if (!isRecord(data)) return null;
        return JSON.stringify({
          ...data,
          format: 'tramelot',
          project: { ...(isRecord(data.project) ? data.project : {}), id: 'p' },
        });
      } catch {
        return null;
      }
    });
    await fc.assert(
      fc.asyncProperty(asProjectFile, async (t) => {
        fc.pre(t !== null);
        freshStore();
        host.seed('Storia', t);
        const file = JSON.parse(t);
        const counts = {};
        for (const key of ['documents', 'nodes', 'edges', 'groups']) {
          const held = await store[key].listByProject('p');
          assert.equal(held.length, recordsIn(file[key]), key);
          assert.equal(new Set(held.map((r) => r.id)).size, held.length, `${key}: one id each`);
          counts[key] = held.length;
        }
        await store.projects.put({ id: 'p' });
        await store.flushAll();
        const written = host.read('Storia');
        for (const key of ['documents', 'nodes', 'edges', 'groups'])
          assert.equal(written[key].length, counts[key], key);
      }),
      { numRuns: 300 },
    );
  });
});

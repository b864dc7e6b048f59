import { describe, it, mock, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as store from '../../src/app/store.js';
import { newProject, newNode, newDocument, newEdge } from '../../src/app/model.js';
import { createFakeHost } from './helpers/fake-host.js';
import { FakeStorage } from './helpers/fake-storage.js';
import { settle } from './helpers/settle.js';
import { sampleProject, SAVED_AT } from './helpers/sample-project.js';

const T0 = Date.UTC(2027, 2, 5, 9, 0, 0);
let host;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: T0 });
  host = createFakeHost();
  globalThis.tramelotHost = host.bridge;
  globalThis.localStorage = new FakeStorage();
  localStorage.setItem('tramelot.projectsDir', '/home/studente/Progetti');
});
afterEach(() => {
  store._resetForTests();
  mock.timers.reset();
  delete globalThis.tramelotHost;
  delete globalThis.localStorage;
});

async function advance(ms) {
  mock.timers.tick(ms);
  await settle();
}

async function addProject(name = 'Storia') {
  const project = newProject(name);
  await store.projects.add(project);
  host.calls.length = 0;
  return project;
}

const commands = () => host.calls.map((c) => c.command);
const lastWrite = () => JSON.parse(host.callsOf('write_project').at(-1).json);

function seedProject(slug, { id = `id-${slug}`, updatedAt = 1, ...lists } = {}) {
  host.seed(slug, { format: 'tramelot', version: 1, project: { id, name: slug, updatedAt }, ...lists });
  return id;
}

describe('write-behind', () => {
  it('fifty puts 100 ms apart write once, 400 ms after the last', async () => {
    const project = await addProject();
    for (let i = 0; i < 50; i++) {
      await store.nodes.put(newNode(project.id, { x: i, y: 0 }));
      await advance(100);
    }
    await advance(299);
    assert.deepEqual(commands(), []);
    await advance(1);
    assert.deepEqual(commands(), ['write_project']);
    const written = lastWrite();
    assert.equal(written.nodes.length, 50);
    assert.equal(written.savedAt, new Date(T0 + 49 * 100 + 400).toISOString());
    await advance(5000);
    assert.equal(host.calls.length, 1);
  });

  it('a second write waits for the first and carries the newest content', async () => {
    const project = await addProject();
    const release = host.hold('write_project');
    await store.nodes.put(newNode(project.id, { x: 0, y: 0 }));
    await advance(400);
    await store.nodes.put(newNode(project.id, { x: 1, y: 0 }));
    const flushed = store.flushAll();
    await advance(1000);
    assert.equal(host.callsOf('write_project').length, 1);
    release();
    await flushed;
    const [first, second] = host.callsOf('write_project').map((w) => JSON.parse(w.json));
    assert.equal(first.nodes.length, 1);
    assert.equal(second.nodes.length, 2);
    assert.equal(host.read('Storia').nodes.length, 2);
  });

  it('a failed write does not stop the queue; failures are reported once per run', async () => {
    const project = await addProject();
    const heard = [];
    store.onWriteFailure((message) => heard.push(message));
    const change = () => store.nodes.put(newNode(project.id, { x: 0, y: 0 }));

    host.failNext('write_project', 'Scrittura non riuscita: disco pieno');
    await change();
    await advance(400);
    host.failNext('write_project', 'Scrittura non riuscita: disco pieno');
    await change();
    await store.flushAll();
    assert.deepEqual(heard, ['Scrittura non riuscita: disco pieno']);

    await change();
    await advance(400);
    assert.equal(host.read('Storia').nodes.length, 3);

    host.failNext('write_project', 'Salvataggio non riuscito: accesso negato');
    await change();
    await advance(400);
    assert.deepEqual(heard, ['Scrittura non riuscita: disco pieno', 'Salvataggio non riuscito: accesso negato']);
    assert.equal(host.callsOf('write_project').length, 4);
  });

  it('flushAll tries again a project whose background write failed, with no change since', async () => {
    const project = await addProject();
    store.onWriteFailure(() => {});
    await store.nodes.put(newNode(project.id, { x: 0, y: 0 }));
    host.failNext('write_project', 'Scrittura non riuscita: disco pieno');
    await advance(400);
    assert.equal(host.read('Storia').nodes.length, 0);

    await store.flushAll();
    assert.equal(host.read('Storia').nodes.length, 1);
    await store.flushAll();
    assert.equal(host.callsOf('write_project').length, 2, 'written: nothing left to retry');
  });

  it('flushAll writes only projects with a write pending, at once', async () => {
    const a = await addProject('A');
    await addProject('B');
    await store.edges.put(newEdge(a.id, 'n1', 'n2'));
    await store.flushAll();
    assert.deepEqual(
      host.callsOf('write_project').map((w) => w.slug),
      ['A'],
    );
    await advance(1000);
    assert.equal(host.callsOf('write_project').length, 1);
  });

  it('closing, hiding and the host flush entry point all save what is pending', async () => {
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    store.installFlushOnClose(win, doc);
    const project = await addProject();
    const change = () => store.nodes.put(newNode(project.id, { x: 0, y: 0 }));

    await change();
    win.dispatchEvent(new Event('beforeunload'));
    await settle();
    assert.equal(host.callsOf('write_project').length, 1);

    await change();
    doc.dispatchEvent(new Event('visibilitychange'));
    await settle();
    assert.equal(host.callsOf('write_project').length, 1, 'still visible');
    doc.visibilityState = 'hidden';
    doc.dispatchEvent(new Event('visibilitychange'));
    await settle();
    assert.equal(host.callsOf('write_project').length, 2);

    // The host waits for running writes too, not only for those it starts.
    const release = host.hold('write_project');
    await change();
    await advance(400);
    let done = false;
    const flushing = win.tramelotFlush().then(() => (done = true));
    await settle();
    assert.equal(done, false);
    release();
    await flushing;
    assert.equal(host.read('Storia').nodes.length, 3);
  });
});

describe('projects', () => {
  it('add creates the folder, writes project.json at once and lists it', async () => {
    const project = newProject('Storia');
    assert.equal(await store.projects.add(project), project);
    assert.deepEqual(commands(), ['create_project', 'write_project', 'list_projects']);
    assert.equal(host.read('Storia').project.id, project.id);
    const list = await store.projects.list();
    assert.deepEqual(
      list.map((s) => [s.slug, s.id]),
      [['Storia', project.id]],
    );
  });

  it('a renaming put writes at once into the folder the host returned, and stays there', async () => {
    seedProject('Chimica', { updatedAt: 0 });
    const project = await addProject('Biologia');
    await store.nodes.put(newNode(project.id, { x: 0, y: 0 }));

    const renamed = await store.projects.put({ id: project.id, name: 'Chimica' });
    assert.deepEqual(commands(), ['rename_project', 'write_project']);
    assert.deepEqual(host.callsOf('rename_project')[0], {
      root: '/home/studente/Progetti',
      slug: 'Biologia',
      name: 'Chimica',
    });
    assert.equal(host.callsOf('write_project')[0].slug, 'Chimica (2)');
    assert.equal(renamed.name, 'Chimica');
    assert.equal(host.read('Chimica (2)').project.name, 'Chimica');
    assert.equal(host.disk.has('Biologia'), false);

    await store.nodes.put(newNode(project.id, { x: 1, y: 0 }));
    await advance(400);
    assert.deepEqual(
      host.callsOf('write_project').map((w) => w.slug),
      ['Chimica (2)', 'Chimica (2)'],
    );
    assert.equal(host.read('Chimica (2)').nodes.length, 2);
  });

  it('a refused rename fails the put; the new name still reaches the old folder', async () => {
    const project = await addProject('Biologia');
    host.failNext('rename_project', 'Nome di file o cartella non ammesso: ..');
    await assert.rejects(store.projects.put({ id: project.id, name: '..' }), {
      message: 'Nome di file o cartella non ammesso: ..',
    });
    assert.equal((await store.projects.get(project.id)).name, '..');
    await advance(400);
    assert.deepEqual(
      host.callsOf('write_project').map((w) => w.slug),
      ['Biologia'],
    );
    assert.equal(host.read('Biologia').project.name, '..');
  });

  it('a put of id and the same name merges, renames nothing and moves updatedAt', async () => {
    const project = await addProject();
    await store.projects.put({ id: project.id, viewport: { panX: 5, panY: 6, zoom: 2 }, splitRatio: 0.3 });
    await advance(1000);
    const summary = (await store.projects.list()).find((s) => s.id === project.id);
    host.calls.length = 0;

    const before = summary.updatedAt;
    const arg = { ...summary };
    const frozen = structuredClone(arg);
    const result = await store.projects.put(arg);
    assert.deepEqual(arg, frozen, 'the argument is not changed');
    assert.equal(result.updatedAt, Date.now());
    assert.notEqual(result.updatedAt, before);
    assert.equal(summary.updatedAt, result.updatedAt, 'the index follows');
    assert.deepEqual(result.viewport, { panX: 5, panY: 6, zoom: 2 });
    assert.equal(result.splitRatio, 0.3);
    assert.equal(await store.projects.get(project.id), result);
    assert.deepEqual(commands(), []);
    await advance(400);
    assert.deepEqual(commands(), ['write_project']);
    assert.equal(lastWrite().project.updatedAt, result.updatedAt);
  });

  it('removing a project with a write pending or queued writes nothing after the delete', async () => {
    const project = await addProject();
    const release = host.hold('write_project');
    await store.nodes.put(newNode(project.id, { x: 0, y: 0 }));
    await advance(400); // a write is running
    await store.nodes.put(newNode(project.id, { x: 1, y: 0 }));
    store.flushAll(); // and one is queued behind it
    await store.nodes.put(newNode(project.id, { x: 2, y: 0 })); // and a timer is pending
    const removing = store.projects.remove(project.id);
    release();
    await removing;
    await advance(2000);
    assert.deepEqual(commands(), ['write_project', 'delete_project', 'list_projects']);
    assert.equal(host.disk.has('Storia'), false);
    assert.equal(await store.projects.get(project.id), null);
  });

  it('a delete that overlaps a rename deletes the renamed folder', async () => {
    const project = await addProject();
    const renaming = host.hold('rename_project');
    const renamed = store.projects.put({ id: project.id, name: 'Fisica' });
    await settle();
    const removed = store.projects.remove(project.id);
    renaming();
    await Promise.all([renamed, removed]);
    assert.deepEqual([...host.disk.keys()], []);
  });

  it('removes a project that was never loaded by its slug from the index', async () => {
    const id = seedProject('Vecchio');
    await store.projects.remove(id);
    assert.deepEqual(commands(), ['list_projects', 'delete_project', 'list_projects']);
    assert.equal(host.disk.has('Vecchio'), false);
  });

  it("a host failure reaches the caller with the host's text", async () => {
    host.failNext('create_project', 'Troppi progetti con lo stesso nome');
    await assert.rejects(store.projects.add(newProject('X')), { message: 'Troppi progetti con lo stesso nome' });
    host.failNext('write_project', 'Cartella del progetto non creata: Permission denied (os error 13)');
    await assert.rejects(store.projects.add(newProject('Y')), {
      message: 'Cartella del progetto non creata: Permission denied (os error 13)',
    });
  });
});

describe('loading and child collections', () => {
  it('reads missing lists as empty and keeps the file order; a stored id keeps its place', async () => {
    const id = seedProject('Storia', {
      nodes: [
        { id: 'n1', projectId: 'id-Storia' },
        { id: 'n2', projectId: 'id-Storia' },
      ],
    });
    assert.deepEqual(await store.documents.listByProject(id), []);
    assert.deepEqual(await store.groups.listByProject(id), []);
    assert.deepEqual(
      (await store.nodes.listByProject(id)).map((n) => n.id),
      ['n1', 'n2'],
    );

    await store.nodes.put({ id: 'n3', projectId: id });
    await store.nodes.put({ id: 'n1', projectId: id, text: 'cambiato' });
    await advance(400);
    assert.deepEqual(
      lastWrite().nodes.map((n) => n.id),
      ['n1', 'n2', 'n3'],
    );
    assert.equal(lastWrite().nodes[0].text, 'cambiato');
    assert.deepEqual(lastWrite().edges, []);
    assert.equal(host.callsOf('read_project').length, 1);
  });

  it('order puts the records in the given order, the others after them, and writes only a change', async () => {
    const id = seedProject('Storia', { nodes: ['a', 'b', 'c', 'd'].map((n) => ({ id: n, projectId: 'id-Storia' })) });
    await store.nodes.listByProject(id);
    await store.nodes.remove('b', id);
    await store.nodes.put({ id: 'b', projectId: id });
    await store.nodes.order(id, ['a', 'b', 'c']);
    await advance(400);
    assert.deepEqual(
      lastWrite().nodes.map((n) => n.id),
      ['a', 'b', 'c', 'd'],
    );
    host.calls.length = 0;
    await store.nodes.order(id, ['a', 'b', 'c', 'd', 'unknown']);
    await advance(400);
    assert.deepEqual(commands(), []);
  });

  it('loads a project once, also when two loads overlap', async () => {
    const id = seedProject('Storia');
    const [a, b] = await Promise.all([store.projects.get(id), store.projects.get(id)]);
    assert.equal(a, b);
    assert.equal(await store.projects.get(id), a);
    assert.equal(host.callsOf('read_project').length, 1);
  });

  it('hands out the cached objects themselves, and writes changes made to them', async () => {
    const id = seedProject('Storia', { nodes: [{ id: 'n1', projectId: 'id-Storia', x: 0 }] });
    const [node] = await store.nodes.listByProject(id);
    assert.equal(await store.nodes.get('n1'), node);
    node.x = 42;
    await store.nodes.put(node);
    await advance(400);
    assert.equal(lastWrite().nodes[0].x, 42);
  });

  it('an unknown project is none for get and a failure for operations that need it', async () => {
    seedProject('Storia');
    assert.equal(await store.projects.get('manca'), null);
    const message = 'Progetto manca non trovato su disco';
    await assert.rejects(store.nodes.listByProject('manca'), { message });
    await assert.rejects(store.nodes.put({ id: 'n', projectId: 'manca' }), { message });
    await assert.rejects(store.projects.put({ id: 'manca', name: 'x' }), { message });
    await assert.rejects(store.edges.countByProject('manca'), { message });
  });

  it('counts documents and nodes from the index, without reading a project file', async () => {
    const id = seedProject('Storia', {
      documents: [{ id: 'd' }],
      nodes: [{ id: 'a' }, { id: 'b' }],
      edges: [{ id: 'e' }],
    });
    assert.equal(await store.documents.countByProject(id), 1);
    assert.equal(await store.nodes.countByProject(id), 2);
    assert.deepEqual(commands(), ['list_projects']);
    assert.equal(await store.edges.countByProject(id), 1);
    assert.deepEqual(commands(), ['list_projects', 'read_project']);
    await store.nodes.remove('a');
    assert.equal(await store.nodes.countByProject(id), 1, 'a loaded project counts its map');
  });

  it('get and remove of an id no loaded project holds touch nothing', async () => {
    await store.nodes.remove('nessuno');
    assert.equal(await store.nodes.get('nessuno'), null);
    assert.equal(await store.documents.get('nessuno'), null);
    await advance(1000);
    assert.deepEqual(host.calls, []);
  });

  it('remove takes the record out of its project and schedules a write', async () => {
    const id = seedProject('Storia', { edges: [{ id: 'e1' }, { id: 'e2' }] });
    await store.edges.listByProject(id);
    await store.edges.remove('e1');
    assert.equal(await store.edges.get('e1'), null);
    await advance(400);
    assert.deepEqual(lastWrite().edges, [{ id: 'e2', projectId: id }]);
  });

  it('opens lists holding odd entries and writes back every record they hold', async () => {
    const id = seedProject('Storia', {
      nodes: [
        null,
        7,
        'testo',
        [1],
        { text: 'senza id' },
        { text: 'anche senza' },
        { id: 'n1', text: 'uno' },
        { id: 'n1', text: 'stesso id' },
        { id: 42, text: 'id numerico' },
        { id: '', text: 'id vuoto' },
      ],
      edges: [null, { from: 'n1', to: 'n1' }],
      groups: 'non una lista',
    });
    const loaded = await store.nodes.listByProject(id);
    assert.deepEqual(
      loaded.map((n) => n.text),
      ['senza id', 'anche senza', 'uno', 'stesso id', 'id numerico', 'id vuoto'],
    );
    const ids = loaded.map((n) => n.id);
    assert.equal(new Set(ids).size, 6, 'every record has an id of its own');
    assert.ok(ids.every((i) => typeof i === 'string' && i !== ''));
    assert.equal(ids[2], 'n1', 'the first holder of an id keeps it');
    for (const node of loaded) assert.equal(await store.nodes.get(node.id), node);
    assert.equal((await store.edges.listByProject(id)).length, 1);
    assert.deepEqual(await store.groups.listByProject(id), []);

    await store.nodes.put(loaded[0]);
    await advance(400);
    const written = lastWrite();
    assert.deepEqual(
      written.nodes.map((n) => [n.id, n.text]),
      loaded.map((n) => [n.id, n.text]),
    );
    assert.ok(written.nodes.every((n) => n.projectId === id));
    assert.equal(written.edges.length, 1);
  });

  it('keeps the records of a list written as an object, and writes them back as a list', async () => {
    const id = seedProject('Geografia', {
      nodes: { a: { id: 'a', text: 'Alpi' }, b: { id: 'b', text: 'Appennini' }, x: 3 },
    });
    assert.deepEqual(
      (await store.nodes.listByProject(id)).map((n) => n.text),
      ['Alpi', 'Appennini'],
    );
    await store.nodes.put(await store.nodes.get('a'));
    await advance(400);
    assert.deepEqual(
      lastWrite().nodes.map((n) => n.id),
      ['a', 'b'],
    );
  });

  it('a project file that is not JSON or holds no project fails with an Italian message', async () => {
    host.seed('Rotto', '{"format": "tramelot", "project": {"id": "r"}}');
    host.seed('Vuoto', '{"format": "tramelot", "project": {"id": "v"}}');
    await store.projects.list();
    host.disk.get('Rotto').json = '{"format": "tramelot", "proj';
    host.disk.get('Vuoto').json = '{"format": "tramelot", "project": null}';
    await assert.rejects(store.projects.get('r'), {
      message: 'Impossibile leggere il progetto Rotto: il file non è JSON leggibile',
    });
    await assert.rejects(store.projects.get('v'), {
      message: 'Impossibile leggere il progetto Vuoto: il file non è un progetto TRAMELOT',
    });
  });
});

// A project folder copied by hand beside the original holds the same ids: cards, saves and
// deletes acted on whichever folder the store had taken for that id.
describe('a folder copied by hand', () => {
  const lists = {
    documents: [{ id: 'd1', name: 'Dispensa', file: 'Dispensa.pdf' }],
    nodes: [
      { id: 'n1', text: 'uno', source: { docId: 'd1', page: 1 } },
      { id: 'n2', text: 'due', source: { docId: 'waiting', page: 2 } },
    ],
    edges: [{ id: 'e1', from: 'n1', to: 'n2' }],
    groups: [{ id: 'g1', name: 'G', nodeIds: ['n1', 'n2', 'elsewhere'] }],
  };
  const seedPair = (updatedOriginal, updatedCopy) => {
    const project = (updatedAt) => ({
      id: 'same',
      name: 'Storia',
      updatedAt,
      pendingDocs: [{ id: 'waiting', name: 'Mappe', pageCount: 2 }],
    });
    host.seed('Storia', { format: 'tramelot', project: project(updatedOriginal), ...lists });
    host.seed('Storia backup', { format: 'tramelot', project: project(updatedCopy), ...lists });
  };

  it('gets ids of its own when first listed, its records and references following; the original is untouched', async () => {
    seedPair(2, 1);
    const original = host.disk.get('Storia').json;
    const list = await store.projects.list();
    assert.deepEqual(
      list.map((s) => s.slug),
      ['Storia', 'Storia backup'],
    );
    const [kept, copy] = list;
    assert.equal(kept.id, 'same');
    assert.notEqual(copy.id, 'same');
    assert.equal(host.disk.get('Storia').json, original);
    const data = host.read('Storia backup');
    assert.equal(data.project.id, copy.id);
    const [doc] = data.documents;
    const [n1, n2] = data.nodes;
    const [waiting] = data.project.pendingDocs;
    assert.deepEqual(
      [doc.name, doc.file, n1.text, n2.text, waiting.name],
      ['Dispensa', 'Dispensa.pdf', 'uno', 'due', 'Mappe'],
    );
    const ids = [doc.id, n1.id, n2.id, data.edges[0].id, data.groups[0].id, waiting.id];
    assert.ok(
      ids.every((id) => !['d1', 'n1', 'n2', 'e1', 'g1', 'waiting'].includes(id)),
      'every id is new',
    );
    assert.equal(new Set(ids).size, ids.length);
    assert.deepEqual([n1.source.docId, n2.source.docId], [doc.id, waiting.id]);
    assert.deepEqual([data.edges[0].from, data.edges[0].to], [n1.id, n2.id]);
    assert.deepEqual(data.groups[0].nodeIds, [n1.id, n2.id, 'elsewhere']);
    assert.ok([doc, n1, n2, data.edges[0], data.groups[0]].every((r) => r.projectId === copy.id));

    // Each card now acts on its own folder.
    assert.equal((await store.nodes.listByProject(copy.id)).length, 2);
    await store.nodes.remove(n1.id);
    await advance(400);
    assert.deepEqual(
      host.callsOf('write_project').map((c) => c.slug),
      ['Storia backup', 'Storia backup'],
    );
    await store.projects.remove(copy.id);
    assert.deepEqual([...host.disk.keys()], ['Storia']);
  });

  it('the folder already open keeps the id, also when the copy was updated later', async () => {
    seedPair(1, 2);
    const copyText = host.disk.get('Storia backup').json;
    host.disk.delete('Storia backup');
    await store.projects.list();
    await store.nodes.listByProject('same'); // the original is open
    host.seed('Storia backup', copyText); // the backup made meanwhile, updated later
    const list = await store.projects.list();
    assert.equal(list.find((s) => s.slug === 'Storia').id, 'same');
    assert.notEqual(list.find((s) => s.slug === 'Storia backup').id, 'same');
  });

  it('a copy that cannot be given its own id is left out of the list', async () => {
    seedPair(2, 1);
    host.failNext('write_project', 'Scrittura non riuscita: Read-only file system (os error 30)');
    const list = await store.projects.list();
    assert.deepEqual(
      list.map((s) => [s.slug, s.id]),
      [['Storia', 'same']],
    );
  });
});

describe('documents', () => {
  const pdf = (text) => new Blob([text], { type: 'application/pdf' });

  it('get reads the PDF once and keeps it on the record', async () => {
    const id = seedProject('Storia', { documents: [{ id: 'd1', projectId: 'id-Storia', name: 'A', file: 'A.pdf' }] });
    host.disk.get('Storia').pdf.set('A.pdf', new TextEncoder().encode('%PDF-A'));
    await store.documents.listByProject(id);
    const [first, second] = await Promise.all([store.documents.get('d1'), store.documents.get('d1')]);
    const third = await store.documents.get('d1');
    assert.equal(first, third);
    assert.equal(second, third);
    assert.equal(await third.blob.text(), '%PDF-A');
    assert.equal(third.blob.type, 'application/pdf');
    assert.deepEqual(host.callsOf('read_pdf'), [{ root: '/home/studente/Progetti', slug: 'Storia', file: 'A.pdf' }]);
  });

  it('put writes new bytes once and takes the name the host chose', async () => {
    const project = await addProject();
    host.disk.get('Storia').pdf.set('Dispensa.pdf', new Uint8Array([1]));
    const doc = newDocument(project.id, new File(['%PDF-new'], 'Dispensa.pdf'), 4);
    await store.documents.put(doc);
    const [call] = host.callsOf('write_pdf');
    assert.equal(call.name, 'Dispensa');
    assert.ok(call.bytes instanceof Uint8Array);
    assert.equal(doc.file, 'Dispensa (2).pdf');
    assert.equal(new TextDecoder().decode(host.disk.get('Storia').pdf.get('Dispensa (2).pdf')), '%PDF-new');

    await store.documents.put({ ...doc, name: 'Rinominato' });
    assert.equal(host.callsOf('write_pdf').length, 1, 'same file: metadata only');
    await advance(400);
    assert.deepEqual(lastWrite().documents, [
      { id: doc.id, projectId: project.id, name: 'Rinominato', pageCount: 4, addedAt: T0, file: 'Dispensa (2).pdf' },
    ]);
  });

  it('put of a record copied from another loaded project copies its PDF from there', async () => {
    const fromId = seedProject('Origine', {
      documents: [{ id: 'd1', projectId: 'id-Origine', name: 'Atlante', pageCount: 3, file: 'Atlante.pdf' }],
    });
    host.disk.get('Origine').pdf.set('Atlante.pdf', new TextEncoder().encode('%PDF-atlante'));
    host.disk.get('Origine').ocr.set('Atlante.pdf', '{"words":1}');
    const [original] = await store.documents.listByProject(fromId);
    const copy = await addProject('Copia');

    const record = { ...original, id: 'd2', projectId: copy.id };
    await store.documents.put(record);
    assert.deepEqual(commands(), ['read_pdf', 'write_pdf', 'copy_ocr']);
    // The recognised words go along: the same bytes need no second recognition.
    assert.equal(host.disk.get('Copia').ocr.get(record.file), '{"words":1}');
    assert.equal(host.callsOf('read_pdf')[0].slug, 'Origine');
    assert.deepEqual([host.callsOf('write_pdf')[0].slug, host.callsOf('write_pdf')[0].name], ['Copia', 'Atlante']);
    assert.equal(new TextDecoder().decode(host.disk.get('Copia').pdf.get(record.file)), '%PDF-atlante');
    assert.equal(original.blob, undefined, 'the original stays unopened');

    const orphan = { id: 'd3', projectId: copy.id, name: 'Perso', file: 'Perso.pdf' };
    await store.documents.put(orphan);
    assert.equal(orphan.file, 'Perso.pdf');
    assert.deepEqual(commands(), ['read_pdf', 'write_pdf', 'copy_ocr'], 'no source: stored unchanged');
  });

  it('a copy takes its PDF from the project it names, never from another with a file of that name', async () => {
    const bytes = (text) => new TextEncoder().encode(text);
    const doc = (project, id) => ({
      id,
      projectId: `id-${project}`,
      name: 'Dispensa',
      pageCount: 1,
      file: 'Dispensa.pdf',
    });
    for (const project of ['Chimica', 'Fisica']) {
      seedProject(project, { documents: [doc(project, `d-${project}`)] });
      host.disk.get(project).pdf.set('Dispensa.pdf', bytes(`%PDF-${project}`));
    }
    // Chimica is loaded first: a search by file name alone would find its PDF.
    await store.documents.listByProject('id-Chimica');
    const [original] = await store.documents.listByProject('id-Fisica');
    const copy = await addProject('Fisica (copia)');

    const record = { ...original, id: 'd-copia', projectId: copy.id };
    await store.documents.put(record, { from: 'id-Fisica' });
    assert.equal(host.callsOf('read_pdf')[0].slug, 'Fisica');
    const copied = host.disk.get('Fisica (copia)').pdf.get(record.file);
    assert.equal(new TextDecoder().decode(copied), '%PDF-Fisica');

    // Named by no one, with two candidates: nothing is copied rather than the wrong PDF.
    const unnamed = { ...original, id: 'd-altra', projectId: copy.id };
    await store.documents.put(unnamed);
    assert.equal(host.callsOf('write_pdf').length, 1);
    assert.equal(unnamed.file, 'Dispensa.pdf');
  });

  it('a PDF written while the project is renamed or deleted follows the project', async () => {
    const project = await addProject();
    const writing = host.hold('write_pdf');
    const doc = newDocument(project.id, pdf('%PDF-rinomina'), 1);
    const put = store.documents.put(doc);
    const renamed = store.projects.put({ id: project.id, name: 'Fisica' });
    await settle();
    writing();
    await Promise.all([put, renamed]);
    assert.equal(new TextDecoder().decode(host.disk.get('Fisica').pdf.get(doc.file)), '%PDF-rinomina');
    assert.equal(host.disk.has('Storia'), false, 'the old folder is not brought back');

    const writingAgain = host.hold('write_pdf');
    const late = store.documents.put(newDocument(project.id, pdf('%PDF-tardi'), 1));
    await settle(); // its write has started
    const removed = store.projects.remove(project.id);
    await settle();
    writingAgain();
    await Promise.all([late, removed]);
    await advance(1000);
    assert.equal(host.disk.has('Fisica'), false, 'a deleted project stays deleted');
    assert.deepEqual(commands().slice(-3), ['write_pdf', 'delete_project', 'list_projects']);
  });

  it('a PDF write queued behind the delete of its project fails and writes nothing', async () => {
    const project = await addProject();
    const deleting = host.hold('delete_project');
    await store.projects.get(project.id);
    const removed = store.projects.remove(project.id);
    const late = store.documents.put(newDocument(project.id, pdf('%PDF-tardi'), 1));
    late.catch(() => {});
    await settle();
    deleting();
    await removed;
    await assert.rejects(late, { message: `Progetto ${project.id} non trovato su disco` });
    assert.deepEqual(host.callsOf('write_pdf'), []);
    assert.equal(host.disk.has('Storia'), false);
  });

  it("a PDF read queued behind a rename reads from the project's new folder", async () => {
    const id = seedProject('Storia', { documents: [{ id: 'd1', projectId: 'id-Storia', name: 'A', file: 'A.pdf' }] });
    host.disk.get('Storia').pdf.set('A.pdf', new TextEncoder().encode('%PDF-A'));
    await store.documents.listByProject(id);
    const renaming = host.hold('rename_project');
    const reading = host.hold('read_pdf');
    const renamed = store.projects.put({ id, name: 'Fisica' });
    await settle(); // the rename is under way
    const got = store.documents.get('d1');
    await settle();
    renaming();
    await settle();
    reading();
    await renamed;
    assert.equal(await (await got).blob.text(), '%PDF-A');
    assert.deepEqual(
      host.callsOf('read_pdf').map((c) => c.slug),
      ['Fisica'],
    );
  });

  it('recognised words are kept beside the PDF only while its document is in the project, and go with it', async () => {
    const id = seedProject('Storia', { documents: [{ id: 'd1', projectId: 'id-Storia', name: 'A', file: 'A.pdf' }] });
    host.disk.get('Storia').pdf.set('A.pdf', new TextEncoder().encode('%PDF-A'));
    await store.documents.listByProject(id);
    assert.equal(await store.documents.readOcr('d1', id), null);
    assert.equal(await store.documents.writeOcr('d1', id, '{"v":1}'), true);
    assert.equal(await store.documents.readOcr('d1', id), '{"v":1}');

    // A write still queued when the document is removed writes nothing; the kept file goes.
    const reading = host.hold('read_ocr');
    const read = store.documents.readOcr('d1', id);
    const late = store.documents.writeOcr('d1', id, '{"v":2}');
    const removed = store.documents.remove('d1', id);
    await settle();
    reading();
    await read;
    assert.equal(await late, false);
    await removed;
    assert.equal(host.disk.get('Storia').ocr.has('A.pdf'), false);
    assert.deepEqual(
      host.callsOf('delete_ocr').map((c) => [c.slug, c.file]),
      [['Storia', 'A.pdf']],
    );
    assert.equal(host.callsOf('write_ocr').length, 1);
  });

  it('a failed PDF write fails the put and stores nothing', async () => {
    const project = await addProject();
    host.failNext('write_pdf', 'PDF non scritto: No space left on device (os error 28)');
    const doc = newDocument(project.id, pdf('%PDF'), 1);
    await assert.rejects(store.documents.put(doc), {
      message: 'PDF non scritto: No space left on device (os error 28)',
    });
    assert.equal(await store.documents.get(doc.id), null);
  });
});

describe('project.json', () => {
  it('is written character for character as the fixture, without PDF bytes', async () => {
    const sample = sampleProject();
    const { blob, ...stored } = sample.documents[0];
    host.seed('Storia', {
      format: 'tramelot',
      version: 1,
      savedAt: 'earlier',
      project: sample.project,
      documents: [stored],
      nodes: sample.nodes,
      edges: sample.edges,
      groups: sample.groups,
    });
    mock.timers.setTime(SAVED_AT - 400);
    await store.documents.listByProject(sample.project.id);
    await store.documents.put(sample.documents[0]); // the same file, now with its bytes in memory
    await store.nodes.put(sample.nodes[1]); // with a key left undefined
    await advance(400);
    const expected = readFileSync(new URL('../fixtures/serialize/project.json', import.meta.url), 'utf8');
    assert.equal(host.callsOf('write_project')[0].json, expected);
  });
});

describe('lastProjectId', () => {
  it('is kept in local storage; an empty id removes it', () => {
    assert.equal(store.lastProjectId.get(), null);
    store.lastProjectId.set('p1');
    assert.equal(localStorage.getItem('tramelot.lastProjectId'), 'p1');
    assert.equal(store.lastProjectId.get(), 'p1');
    store.lastProjectId.set('');
    assert.equal(localStorage.getItem('tramelot.lastProjectId'), null);
  });
});

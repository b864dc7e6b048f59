import { describe, it, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import * as fsapi from '../../src/app/fsapi.js';
import { createFakeHost } from './helpers/fake-host.js';
import { FakeStorage } from './helpers/fake-storage.js';

const ROOT = 'C:\\Users\\studente\\Progetti';
let host;

beforeEach(() => {
  host = createFakeHost();
  globalThis.tramelotHost = host.bridge;
  globalThis.localStorage = new FakeStorage();
  localStorage.setItem('tramelot.projectsDir', ROOT);
});
afterEach(() => {
  delete globalThis.tramelotHost;
  delete globalThis.localStorage;
});

describe('host commands', () => {
  it('go out under their names with exactly the named arguments, root first', async () => {
    host.seed('Storia', { format: 'tramelot', project: { id: 'p1', name: 'Storia', updatedAt: 5 }, nodes: [{}] });
    const slug = await fsapi.createProject('Biologia');
    await fsapi.writeProject(slug, { format: 'tramelot', project: { id: 'p2' } });
    const file = await fsapi.writePdf(slug, 'Dispensa.PDF', new Uint8Array([1, 2, 3]));
    await fsapi.readPdfBlob(slug, file);
    await fsapi.readProject(slug);
    const list = await fsapi.listProjects();
    const renamed = await fsapi.renameProject(slug, 'Chimica');
    await fsapi.deleteProject(renamed);

    assert.deepEqual(
      host.calls.map(({ command, args }) => [command, Object.keys(args)]),
      [
        ['create_project', ['root', 'name']],
        ['write_project', ['root', 'slug', 'json']],
        ['write_pdf', ['root', 'slug', 'name', 'bytes']],
        ['read_pdf', ['root', 'slug', 'file']],
        ['read_project', ['root', 'slug']],
        ['list_projects', ['root']],
        ['rename_project', ['root', 'slug', 'name']],
        ['delete_project', ['root', 'slug']],
      ],
    );
    assert.ok(host.calls.every((c) => c.args.root === ROOT));
    assert.deepEqual([slug, file, renamed], ['Biologia', 'Dispensa.pdf', 'Chimica']);
    assert.deepEqual(
      list.map((s) => s.slug),
      ['Storia', 'Biologia'],
    );
    assert.equal(
      host.callsOf('write_project')[0].json,
      '{\n  "format": "tramelot",\n  "project": {\n    "id": "p2"\n  }\n}',
    );
  });

  it("send a project's text as its UTF-8 bytes, made here or already made", async () => {
    const sent = [];
    globalThis.tramelotHost = { ...host.bridge, core: { invoke: async (command, args) => sent.push(args) } };
    const data = { project: { name: 'Però 🧬' }, x: -0, skip: undefined };
    const made = new TextEncoder().encode('{"già": "fatto"}');
    await fsapi.writeProject('P', data);
    await fsapi.writeProject('P', made);
    assert.ok(sent.every((args) => args.json instanceof Uint8Array));
    assert.equal(new TextDecoder().decode(sent[0].json), '{\n  "project": {\n    "name": "Però 🧬"\n  },\n  "x": 0\n}');
    assert.equal(sent[1].json, made, 'bytes already made go as they are');
  });

  it('read a project as a parsed object', async () => {
    host.seed('Storia', '{"format":"tramelot","project":{"id":"p1","name":"Però"}}');
    assert.deepEqual(await fsapi.readProject('Storia'), { format: 'tramelot', project: { id: 'p1', name: 'Però' } });
  });

  it('send PDF bytes as a Uint8Array, from bytes, a Blob or a list of numbers', async () => {
    const inputs = [
      new Uint8Array([37, 80]),
      new Blob([new Uint8Array([37, 80])]),
      [37, 80],
      new Uint8Array([37, 80]).buffer,
    ];
    for (const input of inputs) await fsapi.writePdf('P', 'a', input);
    for (const { bytes } of host.callsOf('write_pdf')) {
      assert.ok(bytes instanceof Uint8Array);
      assert.deepEqual([...bytes], [37, 80]);
    }
  });

  it('turn read PDF bytes into an application/pdf Blob, from bytes or a list of numbers', async () => {
    for (const answer of [new Uint8Array([37, 80, 68, 70]), [37, 80, 68, 70]]) {
      const invoke = host.bridge.core.invoke;
      globalThis.tramelotHost = { ...host.bridge, core: { invoke: async () => answer } };
      const blob = await fsapi.readPdfBlob('P', 'a.pdf');
      assert.equal(blob.type, 'application/pdf');
      assert.equal(await blob.text(), '%PDF');
      globalThis.tramelotHost = { ...host.bridge, core: { invoke } };
    }
  });

  it("pass the host's failure on unchanged", async () => {
    await assert.rejects(fsapi.readProject('Manca'), {
      message: 'Impossibile leggere il progetto Manca: No such file or directory (os error 2)',
    });
  });

  it('fail before reaching the host without a bridge or without a folder', async () => {
    const ops = [
      () => fsapi.listProjects(),
      () => fsapi.createProject('x'),
      () => fsapi.readProject('x'),
      () => fsapi.writeProject('x', {}),
      () => fsapi.deleteProject('x'),
      () => fsapi.renameProject('x', 'y'),
      () => fsapi.readPdfBlob('x', 'a.pdf'),
      () => fsapi.writePdf('x', 'a', [1]),
    ];
    localStorage.removeItem('tramelot.projectsDir');
    for (const op of ops) await assert.rejects(op(), { message: 'Nessuna cartella dei progetti configurata' });
    delete globalThis.tramelotHost;
    for (const op of ops) {
      await assert.rejects(op(), { message: 'I progetti su file sono disponibili solo nell’app desktop' });
    }
    assert.equal(host.calls.length, 0);
  });
});

describe('projects folder', () => {
  it('is set only once chosen, and an empty path forgets it', () => {
    assert.equal(fsapi.projectsDir.get(), ROOT);
    assert.equal(fsapi.projectsDir.isSet(), true);
    fsapi.projectsDir.set('');
    assert.equal(fsapi.projectsDir.get(), null);
    assert.equal(fsapi.projectsDir.isSet(), false);
    assert.equal(localStorage.getItem('tramelot.projectsDir'), null);
    fsapi.projectsDir.set('/altrove');
    assert.equal(fsapi.projectsDir.get(), '/altrove');
    fsapi.projectsDir.set();
    assert.equal(fsapi.projectsDir.isSet(), false);
  });

  it('is chosen in the native dialog; cancelling changes nothing', async () => {
    host.answerDialog(null);
    assert.equal(await fsapi.chooseProjectsDir(), null);
    assert.equal(fsapi.projectsDir.get(), ROOT);
    host.answerDialog('/home/studente/Studio');
    assert.equal(await fsapi.chooseProjectsDir(), '/home/studente/Studio');
    assert.equal(fsapi.projectsDir.get(), '/home/studente/Studio');
    assert.deepEqual(host.dialogCalls[0], {
      directory: true,
      multiple: false,
      title: 'Dove vuoi tenere i progetti TRAMELOT?',
    });
  });

  it('cannot be chosen outside the desktop app', async () => {
    delete globalThis.tramelotHost;
    assert.equal(fsapi.isDesktop(), false);
    await assert.rejects(fsapi.chooseProjectsDir(), { message: 'Disponibile solo nell’app desktop' });
  });
});

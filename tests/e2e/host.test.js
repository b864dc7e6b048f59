// The host as the interface sees it: window, bridge, commands, embedded PDF engine, storage,
// navigation policy. One app for the whole file; the restart case reuses its data folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { APP_URL, FIXTURES, loadPdfInPage, startApp, tempDir, waitUntil } from './harness.js';

const { By } = webdriver;

/** A project folder whose project.json carries the given fields. */
function seedProject(root, slug, project, extra = {}) {
  fs.mkdirSync(path.join(root, slug, 'pdf'), { recursive: true });
  const json = { format: 'tramelot', version: 1, project, documents: [], nodes: [], edges: [], groups: [], ...extra };
  fs.writeFileSync(path.join(root, slug, 'project.json'), JSON.stringify(json, null, 2));
}

describe('host', () => {
  let app;
  let scratch;

  before(async () => {
    app = await startApp();
    scratch = tempDir('tramelot-e2e-projects-');
  });

  after(async () => {
    await app?.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('the window opens at 1280 × 800 on the embedded document', async () => {
    const rect = await app.driver.manage().window().getRect();
    assert.deepEqual({ width: rect.width, height: rect.height }, { width: 1280, height: 800 });
    // The web view fills the window: no menu bar or other chrome takes room from the document.
    const inner = await app.exec(() => [window.innerWidth, window.innerHeight]);
    assert.deepEqual(inner, [1280, 800]);
    assert.equal(await app.exec(() => location.href), APP_URL);
  });

  test('the page has the bridge before its scripts run', async () => {
    const kinds = await app.exec(() => {
      const h = window.tramelotHost;
      return [typeof h?.core?.invoke, typeof h?.dialog?.open, typeof h?.opener?.openUrl];
    });
    assert.deepEqual(kinds, ['function', 'function', 'function']);
  });

  test('list_projects returns the summaries of a seeded folder, newest first', async () => {
    const root = path.join(scratch, 'list');
    seedProject(
      root,
      'Biologia',
      { id: 'b-1', name: 'Biologia', updatedAt: 1700000000000 },
      {
        documents: [{}, {}],
        nodes: [{}, {}, {}],
      },
    );
    seedProject(root, 'Chimica', { id: 'c-1', name: 'Chimica', updatedAt: 1800000000000 });
    seedProject(root, 'senza-nome', { id: 's-1', updatedAt: 1750000000000 }, { nodes: [{}] });
    fs.mkdirSync(path.join(root, 'non-un-progetto')); // no project.json: not listed

    // Turned into text in the page, so that the key order of each summary counts too.
    const list = await app.run(
      async (r) => JSON.stringify(await window.tramelotHost.core.invoke('list_projects', { root: r })),
      root,
    );
    assert.equal(
      list,
      JSON.stringify([
        { slug: 'Chimica', id: 'c-1', name: 'Chimica', updatedAt: 1800000000000, docCount: 0, nodeCount: 0 },
        { slug: 'senza-nome', id: 's-1', name: 'senza-nome', updatedAt: 1750000000000, docCount: 0, nodeCount: 1 },
        { slug: 'Biologia', id: 'b-1', name: 'Biologia', updatedAt: 1700000000000, docCount: 2, nodeCount: 3 },
      ]),
    );
  });

  test('bad invocations fail before the command runs, naming the command and the argument', async () => {
    const root = path.join(scratch, 'bad');
    fs.mkdirSync(root);
    const cases = [
      { command: 'list_projects', args: {}, names: ['list_projects', 'root'] },
      { command: 'list_projects', args: { root: 42 }, names: ['list_projects', 'root'] },
      { command: 'read_project', args: { root }, names: ['read_project', 'slug'] },
      { command: 'write_project', args: { root, slug: 'p', json: { not: 'text' } }, names: ['write_project', 'json'] },
      {
        command: 'write_pdf',
        args: { root, slug: 'p', name: 'a.pdf', bytes: [1, 256] },
        names: ['write_pdf', 'bytes'],
      },
      { command: 'write_pdf', args: { root, slug: 'p', name: 'a.pdf', bytes: [1, -1] }, names: ['write_pdf', 'bytes'] },
      { command: 'write_pdf', args: { root, slug: 'p', name: 'a.pdf', bytes: [0.5] }, names: ['write_pdf', 'bytes'] },
      { command: 'write_pdf', args: { root, slug: 'p', name: 'a.pdf', bytes: 'abc' }, names: ['write_pdf', 'bytes'] },
      { command: 'delete_everything', args: { root }, names: ['delete_everything'] },
    ];
    for (const { command, args, names } of cases) {
      await assert.rejects(app.invoke(command, args), (e) => {
        for (const n of names)
          assert.ok(e.message.includes(n), `${command} ${JSON.stringify(args)}: "${e.message}" lacks ${n}`);
        return true;
      });
    }
    // Had any command body run, it would have created the project folder "p".
    assert.deepEqual(fs.readdirSync(root), []);
  });

  test('read_pdf and write_pdf carry every byte value both ways', async () => {
    const root = path.join(scratch, 'pdf');
    const fixture = fs.readFileSync(path.join(FIXTURES, 'three-pages.pdf'));
    const allValues = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7) % 256));
    const bytes = Buffer.concat([fixture, allValues]);

    const file = await app.invoke('write_pdf', { root, slug: 'Fisica', name: 'Dispensa.pdf', bytes });
    assert.equal(file, 'Dispensa.pdf');
    assert.ok(fs.readFileSync(path.join(root, 'Fisica', 'pdf', file)).equals(bytes), 'bytes on disk');

    // A plain list of numbers is accepted as well, and the name is not reused.
    const second = await app.invoke('write_pdf', {
      root,
      slug: 'Fisica',
      name: 'Dispensa.pdf',
      bytes: [37, 80, 68, 70],
    });
    assert.equal(second, 'Dispensa (2).pdf');

    const back = await app.run(
      async (r, f) => {
        const b = await window.tramelotHost.core.invoke('read_pdf', { root: r, slug: 'Fisica', file: f });
        return { isBytes: b instanceof Uint8Array, b };
      },
      root,
      file,
    );
    assert.equal(back.isBytes, true);
    assert.ok(back.b.equals(bytes), 'bytes read back');

    await assert.rejects(
      app.invoke('read_pdf', { root, slug: 'Fisica', file: 'manca.pdf' }),
      /Impossibile leggere il PDF manca\.pdf: /,
    );
  });

  test("write_project takes a project's text as raw UTF-8 bytes, checked as in a message", async () => {
    const root = path.join(scratch, 'raw-text');
    const text = '{\n  "name": "Però — “Biologia” 🧬",\n  "x": "\\u0000"\n}';
    const r = await app.run(
      async (rt, t) => {
        const { invoke } = window.tramelotHost.core;
        const outcome = async (args) => {
          try {
            return { value: await invoke('write_project', { root: rt, ...args }) };
          } catch (e) {
            return { error: e.message };
          }
        };
        const bytes = new TextEncoder().encode(t);
        const raw = async (headers) => {
          const response = await fetch('tramelot://app/__bridge/write_project', {
            method: 'POST',
            headers: { 'X-Tramelot-Args': encodeURIComponent(JSON.stringify({ root: rt, slug: 'Senza' })), ...headers },
            body: bytes,
          });
          return response.status;
        };
        return {
          good: await outcome({ slug: 'Testo', json: bytes }),
          buffer: await outcome({ slug: 'Buffer', json: bytes.slice().buffer }),
          badUtf8: await outcome({ slug: 'Testo', json: new Uint8Array([0x7b, 0xc3, 0x7d]) }),
          noSlug: await outcome({ json: bytes }),
          noToken: await raw({}),
          badToken: await raw({ 'X-Tramelot-Token': 'x'.repeat(64) }),
        };
      },
      root,
      text,
    );
    assert.deepEqual(r.good, { value: null });
    assert.deepEqual(r.buffer, { value: null });
    assert.equal(fs.readFileSync(path.join(root, 'Testo', 'project.json'), 'utf8'), text);
    assert.equal(fs.readFileSync(path.join(root, 'Buffer', 'project.json'), 'utf8'), text);
    assert.deepEqual(r.badUtf8, { error: "write_project: l'argomento json non è un testo UTF-8 valido" });
    assert.deepEqual(r.noSlug, { error: 'write_project: argomento slug mancante' });
    assert.ok(r.noToken >= 400 && r.badToken >= 400, `refused without the token: ${r.noToken}, ${r.badToken}`);
    assert.deepEqual(fs.readdirSync(root).sort(), ['Buffer', 'Testo'], 'nothing written without the token');
  });

  test('the PDF engine and its module worker load from the embedded scheme', async () => {
    const fixture = fs.readFileSync(path.join(FIXTURES, 'three-pages.pdf'));
    const r = await loadPdfInPage(app, fixture, { page: 2, draw: true });
    assert.deepEqual(
      { pages: r.pages, realWorker: r.realWorker, text: r.text },
      { pages: 3, realWorker: true, text: 'Pagina 2' },
    );
    assert.ok(r.inked > 50, `the page drew its text (${r.inked} pixels)`);
  });

  test('an error text reaches the page whole, NUL characters included', async () => {
    await assert.rejects(app.invoke('x\u0000y', {}), (e) => {
      assert.ok(e.message.endsWith(': x\u0000y'), JSON.stringify(e.message));
      return true;
    });
  });

  test('frames the bridge was not given to get nothing from either route', async () => {
    const root = path.join(scratch, 'frames');
    fs.mkdirSync(root);
    // In the top document itself, a message without the bridge's token is refused too.
    const untokened = await app.run(
      async (r) =>
        JSON.parse(
          await window.webkit.messageHandlers.tramelot.postMessage(
            JSON.stringify({ op: 'invoke', cmd: 'create_project', args: { root: r, name: 'Top' } }),
          ),
        ),
      root,
    );
    assert.deepEqual(untokened, { error: "bridge: ammesso solo dal documento dell'applicazione" });

    await app.exec(() => {
      for (const [id, sandbox] of [
        ['probe-sandboxed', 'allow-scripts'],
        ['probe-same-origin', null],
      ]) {
        const frame = document.createElement('iframe');
        frame.id = id;
        if (sandbox) frame.setAttribute('sandbox', sandbox);
        frame.srcdoc = '<p>frame</p>';
        document.body.append(frame);
      }
    });
    try {
      for (const [id, origin] of [
        ['probe-sandboxed', 'null'],
        ['probe-same-origin', 'tramelot://app'],
      ]) {
        await waitUntil(
          () => app.exec((i) => document.getElementById(i).contentDocument?.readyState !== 'loading', id),
          {
            message: `${id} to load`,
          },
        );
        await app.driver.switchTo().frame(await app.driver.findElement(By.id(id)));
        const r = await app.run(async (rt) => {
          const message = await window.webkit.messageHandlers.tramelot.postMessage(
            JSON.stringify({ op: 'invoke', cmd: 'create_project', args: { root: rt, name: 'Frame' } }),
          );
          let byteRoute;
          try {
            const response = await fetch('tramelot://app/__bridge/create_project', {
              method: 'POST',
              headers: { 'X-Tramelot-Args': encodeURIComponent(JSON.stringify({ root: rt, name: 'Frame' })) },
            });
            byteRoute = `${response.status} ${await response.text()}`;
          } catch (e) {
            byteRoute = e.name;
          }
          return { origin: window.origin, bridge: typeof window.tramelotHost, message: JSON.parse(message), byteRoute };
        }, root);
        await app.driver.switchTo().defaultContent();
        assert.equal(r.origin, origin);
        assert.equal(r.bridge, 'undefined', `${id}: no bridge object`);
        assert.deepEqual(r.message, { error: "bridge: ammesso solo dal documento dell'applicazione" }, id);
        assert.ok(!r.byteRoute.startsWith('200'), `${id}: byte route answered ${r.byteRoute}`);
      }
    } finally {
      await app.driver.switchTo().defaultContent();
      await app.exec(() => document.querySelectorAll('iframe[id^=probe-]').forEach((f) => f.remove()));
    }
    assert.deepEqual(fs.readdirSync(root), [], 'no command ran');
  });

  test('a small command is answered at once while a slow one runs', async () => {
    // A listing of a few thousand projects takes a good part of a second; an empty folder's
    // listing takes next to nothing, unless it has to wait for the other to end.
    const many = path.join(scratch, 'many');
    const count = 3000;
    const body = JSON.stringify({
      format: 'tramelot',
      version: 1,
      project: { id: 'x', name: 'P' },
      documents: [],
      nodes: [{ text: 'x'.repeat(2000) }],
      edges: [],
      groups: [],
    });
    for (let i = 0; i < count; i++) {
      fs.mkdirSync(path.join(many, `p${i}`), { recursive: true });
      fs.writeFileSync(path.join(many, `p${i}`, 'project.json'), body);
    }
    const empty = path.join(scratch, 'empty');
    fs.mkdirSync(empty);
    const r = await app.run(
      async (slowRoot, emptyRoot) => {
        const { invoke } = window.tramelotHost.core;
        const order = [];
        const slow = invoke('list_projects', { root: slowRoot }).then((list) => order.push(`slow ${list.length}`));
        const small = invoke('list_projects', { root: emptyRoot }).then((list) => order.push(`small ${list.length}`));
        await Promise.all([slow, small]);
        return order;
      },
      many,
      empty,
    );
    assert.deepEqual(r, ['small 0', `slow ${count}`]);
  });

  test('navigations to other addresses do not leave the application', async () => {
    // Port 9 of this machine (discard): even a policy that let it through would send nothing out.
    const away = 'http://127.0.0.1:9/';
    const attempts = [
      [
        'location',
        (u) => {
          location.href = u;
        },
      ],
      [
        'link click',
        (u) => {
          const a = document.createElement('a');
          a.href = u;
          document.body.append(a);
          a.click();
          a.remove();
        },
      ],
      [
        'window.open',
        (u) => {
          window.open(u);
        },
      ],
      [
        'file address',
        () => {
          location.href = 'file:///etc/hostname';
        },
      ],
      // The application's host spelt with an escape is another origin, not the application.
      [
        'escaped host',
        () => {
          location.href = 'tramelot://a%70p/index.html';
        },
      ],
    ];
    for (const [label, go] of attempts) {
      await app.exec(() => {
        window.__stillHere = true;
      });
      await app.exec(`(${go})(arguments[0])`, away);
      // Give a navigation time to start; a refused one leaves nothing to wait for.
      await new Promise((r) => setTimeout(r, 700));
      const state = await app.exec(() => ({ href: location.href, same: window.__stillHere === true }));
      assert.deepEqual(state, { href: APP_URL, same: true }, label);
      assert.equal((await app.driver.getAllWindowHandles()).length, 1, `${label}: no second window`);
    }
  });

  test('a localStorage value survives a restart, kept in the user data folder', async () => {
    const value = `valore-${Date.now()}`;
    await app.exec((v) => localStorage.setItem('tramelot.e2e', v), value);
    await app.restart();
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.e2e')), value);
    // The app's web data lives under the isolated XDG data folder, not beside the binary.
    await waitUntil(() => fs.existsSync(path.join(app.env.XDG_DATA_HOME, 'tramelot')), {
      timeout: 2000,
      message: 'a tramelot folder under XDG_DATA_HOME',
    });
  });
});

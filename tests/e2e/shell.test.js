// The interface shell in the real application: first start, the project library on disk,
// restarts (theme, last project, a project deleted behind the program's back), the splash, the
// help keys and the widgets. One app for the whole file; its restarts reuse the data folder, and
// each test goes on from the state the previous one left.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { FIXTURES, startApp, tempDir, waitUntil } from './harness.js';

const { By, Key } = webdriver;

const PDF = fs.readFileSync(path.join(FIXTURES, 'three-pages.pdf'));
const EXPORT_FILE = fs.readFileSync(path.join(FIXTURES, 'home/export-three-pdfs.json'), 'utf8');
const NO_FOLDER = 'Scegli una cartella per i progetti per iniziare';

/** A project folder as the program writes it, with one PDF, two notes, an arrow and a group. */
function seedStoria(root) {
  const dir = path.join(root, 'Storia');
  fs.mkdirSync(path.join(dir, 'pdf'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'pdf', 'Dispensa.pdf'), PDF);
  const P = '22222222-2222-4222-8222-222222222222';
  const style = { bg: 'var(--bg3)', fg: 'var(--text)', borderColor: 'var(--border)', borderWidth: 1 };
  const json = {
    format: 'tramelot',
    version: 1,
    project: {
      id: P,
      name: 'Storia',
      createdAt: 1700000000000,
      updatedAt: 1700000000000,
      viewport: { panX: 30, panY: -15, zoom: 0.75 },
      splitRatio: 0.4,
    },
    documents: [
      { id: 'doc-1', projectId: P, name: 'Dispensa', pageCount: 3, addedAt: 1700000000000, file: 'Dispensa.pdf' },
    ],
    nodes: [
      {
        id: 'n-1',
        projectId: P,
        x: 0,
        y: 0,
        w: 220,
        h: 60,
        text: 'Roma',
        image: null,
        style,
        source: { docId: 'doc-1', page: 1, rects: [{ x: 1, y: 2, w: 3, h: 4 }], text: 'Roma' },
      },
      { id: 'n-2', projectId: P, x: 300, y: 0, w: 220, h: 90, text: 'Impero', source: null, image: null, style },
    ],
    edges: [
      { id: 'e-1', projectId: P, from: 'n-1', to: 'n-2', style: { dash: 'solid' }, anchorFrom: null, anchorTo: null },
    ],
    groups: [{ id: 'g-1', projectId: P, name: 'Antichità', nodeIds: ['n-1', 'n-2'], color: '1,2,3', createdAt: 1 }],
  };
  fs.writeFileSync(path.join(dir, 'project.json'), JSON.stringify(json, null, 2));
}

/** The project.json of every project folder under root, by project name. */
function projectsOnDisk(root) {
  const out = {};
  for (const slug of fs.readdirSync(root)) {
    const file = path.join(root, slug, 'project.json');
    if (!fs.existsSync(file)) continue;
    const data = JSON.parse(fs.readFileSync(file, 'utf8'));
    out[data.project.name] = { slug, data };
  }
  return out;
}

function running(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function todayText() {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
}

// The page's own modules, loaded by URL: the same instances the application uses. Toasts are
// recorded from the moment of installing, together with those already shown.
const PAGE_HELPERS = `
  if (window.__toasts) return;
  window.__mod = (name) => import(new URL('app/' + name, location.href).href);
  window.__toasts = [...document.querySelectorAll('.toast')].map((t) => t.textContent);
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) {
      if (n.classList?.contains('toast')) window.__toasts.push(n.textContent);
    }
  }).observe(document.body, { childList: true, subtree: true });`;

describe('interface shell', () => {
  let app;
  let root;

  const $ = (css) => app.driver.findElement(By.css(css));
  const keys = (...k) =>
    app.driver
      .actions()
      .sendKeys(...k)
      .perform();
  const toasts = () => app.exec(() => window.__toasts.slice());
  const cardNames = () =>
    app.exec(() => [...document.querySelectorAll('.project-card .card-name')].map((e) => e.textContent));
  const screen = () => app.exec(() => (document.getElementById('work').hidden ? 'home' : 'work'));
  const openPrompt = () => app.exec(() => document.querySelector('dialog.prompt[open]') !== null);

  /** Installs the page helpers, then waits for the splash to be gone. */
  async function settled() {
    await app.exec(PAGE_HELPERS);
    await waitUntil(() => app.exec(() => !document.getElementById('splash')), {
      timeout: 15000,
      message: 'the splash to go',
    });
  }

  /**
   * Quits and starts the app again on the same data folder. Deleting the session sometimes
   * answers "no such window" because the window is already closing; the process still exits.
   */
  async function relaunch(meanwhile = () => {}) {
    const pid = app.pid;
    try {
      await app.quit();
    } catch (e) {
      if (e.name !== 'NoSuchWindowError') throw e;
    }
    if (pid) await waitUntil(() => !running(pid), { message: 'the app to exit' });
    meanwhile();
    await app.launch();
    await settled();
  }

  async function cardByName(name) {
    const at = (await cardNames()).indexOf(name);
    if (at < 0) throw new Error(`no card named ${name}`);
    return (await app.driver.findElements(By.css('.project-card')))[at];
  }

  async function cardMenu(name, label) {
    // A secondary click from the page: after a WebDriver context click, WebKitWebDriver types
    // every later capital letter and '?' without Shift.
    await app.exec(
      (card) => {
        const r = card.getBoundingClientRect();
        const at = { bubbles: true, cancelable: true, button: 2, clientX: r.left + 20, clientY: r.top + 20 };
        card.dispatchEvent(new PointerEvent('pointerdown', at));
        card.dispatchEvent(new MouseEvent('contextmenu', at));
      },
      await cardByName(name),
    );
    const labels = await app.exec(() =>
      [...document.querySelectorAll('.menu [role=menuitem]')].map((b) => b.textContent),
    );
    assert.deepEqual(labels, ['Apri', 'Rinomina…', 'Duplica', 'Elimina…']);
    await app.driver.findElement(By.xpath(`//button[@role="menuitem"][.="${label}"]`)).click();
  }

  /** Answers the open text prompt: the typed text replaces the selected initial value. */
  async function answerPrompt(text) {
    await waitUntil(openPrompt, { message: 'a prompt' });
    // Typed at the focus, as a user would: element send keys would move the caret first.
    await keys(text, Key.ENTER);
    await waitUntil(async () => !(await openPrompt()), { message: 'the prompt to close' });
  }

  before(async () => {
    root = tempDir('tramelot-e2e-shell-');
    seedStoria(root);
    app = await startApp();
  });

  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test('the splash stays 4000 ms from the start, fades for 2 s and is removed', async () => {
    await app.exec(PAGE_HELPERS);
    const [fadeAt, goneAt, toastAt] = await app.run(async () => {
      const splash = document.getElementById('splash');
      const until = async (cond) => {
        while (!cond()) await new Promise((r) => setTimeout(r, 10));
        return performance.now();
      };
      // The first start's notice comes while the splash covers the window.
      const toast = until(() => document.querySelector('.toast'));
      const fade = await until(() => !splash.isConnected || splash.classList.contains('leaving'));
      return [fade, await until(() => !splash.isConnected), await toast];
    });
    assert.ok(fadeAt >= 4000, `faded at ${fadeAt} ms`);
    assert.ok(
      toastAt >= fadeAt - 20,
      `a notice shown at ${toastAt} ms, under the splash that began to leave at ${fadeAt} ms`,
    );
    assert.ok(goneAt - fadeAt >= 1900 && goneAt - fadeAt < 3000, `removed ${goneAt - fadeAt} ms after the fade began`);
    assert.equal(await app.exec(() => document.querySelector('.splash-version')), null);
    await settled();
  });

  test('first start, folder dialog cancelled: the notice, only the fixed cards, and "Nuovo progetto" asks again', async () => {
    await waitUntil(async () => (await toasts()).includes(NO_FOLDER), { message: 'the first-start notice' });
    assert.deepEqual(await app.exec(() => [...document.querySelectorAll('#project-grid > *')].map((c) => c.id)), [
      'card-new',
      'card-import',
    ]);
    assert.equal(await app.exec(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.theme')), 'dark');

    const before = (await toasts()).filter((t) => t === NO_FOLDER).length;
    await $('#card-new').click();
    await waitUntil(async () => (await toasts()).filter((t) => t === NO_FOLDER).length === before + 1, {
      message: 'the notice again',
    });
    assert.equal(await openPrompt(), false, 'no name is asked without a folder');
  });

  test('the import card opens the file chooser within its click; the folder is asked after the file', async () => {
    const chosen = path.join(tempDir('tramelot-e2e-choose-'), 'scelto.json');
    const project = {
      id: 'x',
      name: 'Scelto',
      createdAt: 1,
      updatedAt: 1,
      viewport: { panX: 0, panY: 0, zoom: 1 },
      splitRatio: 0.5,
    };
    fs.writeFileSync(
      chosen,
      JSON.stringify({ format: 'tramelot', version: 1, project, documents: [], nodes: [], edges: [], groups: [] }),
    );
    // Under WebDriver the web view answers a file chooser itself: it is dismissed at once (a
    // 'cancel' event), or given the files that WebDriver sends to the input. A chooser that was
    // never opened, for want of a user's gesture, gives no event at all.
    await app.exec(() => {
      window.__chooser = [];
      document.getElementById('import-input').addEventListener('cancel', () => window.__chooser.push('cancel'));
    });
    app.setDialogAnswer(root);
    await $('#card-import').click();
    await waitUntil(() => app.exec(() => window.__chooser.includes('cancel')), { message: 'the file chooser' });
    assert.equal(
      await app.exec(() => localStorage.getItem('tramelot.projectsDir')),
      null,
      'no folder asked before a file',
    );

    await $('#import-input').sendKeys(chosen);
    await waitUntil(async () => (await app.driver.getTitle()) === 'Scelto (importato) — TRAMELOT', {
      message: 'the chosen project open',
    });
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.projectsDir')), root);

    // Out of the way of the library that the next tests count, through the store, which also
    // drops the saves the open project still had pending.
    const id = await app.exec(() => localStorage.getItem('tramelot.lastProjectId'));
    await $('#logo-home').click();
    await app.run(async (projectId) => (await import('/app/store.js')).projects.remove(projectId), id);
    assert.equal(projectsOnDisk(root)['Scelto (importato)'], undefined);
    fs.rmSync(path.dirname(chosen), { recursive: true });
  });

  test('a new project opens on the work screen, is on disk, and is listed at home', async () => {
    app.setDialogAnswer(root);
    await $('#card-new').click();
    await waitUntil(
      () => app.exec(() => document.querySelector('dialog.prompt input')?.value === 'Progetto senza nome'),
      { message: 'the name prompt' },
    );
    await answerPrompt('Biologia');

    await waitUntil(async () => (await app.driver.getTitle()) === 'Biologia — TRAMELOT', { message: 'the work title' });
    assert.equal(await screen(), 'work');
    assert.equal(await app.exec(() => document.getElementById('project-name').textContent), 'Biologia');
    const disk = projectsOnDisk(root);
    assert.ok(disk.Biologia, 'project.json of the new project');

    await $('#logo-home').click();
    await waitUntil(async () => (await cardNames()).includes('Biologia'), { message: 'the Biologia card' });
    assert.equal(await app.driver.getTitle(), 'TRAMELOT');
    const card = await app.exec(() => {
      const c = [...document.querySelectorAll('.project-card')].find(
        (e) => e.querySelector('.card-name').textContent === 'Biologia',
      );
      return [c.querySelector('.card-details').textContent, c.querySelector('.card-date').textContent];
    });
    assert.deepEqual(card, ['0 PDF · 0 note', todayText()]);
    assert.deepEqual(await cardNames(), ['Biologia', 'Storia']);
  });

  test('rename, duplicate with its own PDFs, delete after confirmation', async () => {
    await cardMenu('Biologia', 'Rinomina…');
    await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt input')?.value === 'Biologia'), {
      message: 'the rename prompt',
    });
    await answerPrompt('Chimica');
    await waitUntil(async () => (await cardNames()).includes('Chimica'), { message: 'the renamed card' });
    assert.ok(projectsOnDisk(root).Chimica, 'the file holds the new name');

    await cardMenu('Storia', 'Duplica');
    await waitUntil(async () => (await cardNames())[0] === 'Storia (copia)', { message: 'the copy at the top' });
    assert.equal(await screen(), 'home', 'the copy is not opened');
    const copy = await waitUntil(
      () => {
        const p = projectsOnDisk(root)['Storia (copia)'];
        return p && p.data.nodes.length === 2 && p.data.groups.length === 1 ? p : null;
      },
      { message: 'the copy written' },
    );
    const { data } = copy;
    assert.deepEqual([data.project.viewport, data.project.splitRatio], [{ panX: 30, panY: -15, zoom: 0.75 }, 0.4]);
    const [doc] = data.documents;
    assert.notEqual(doc.id, 'doc-1');
    assert.deepEqual(fs.readFileSync(path.join(root, copy.slug, 'pdf', doc.file)), PDF, 'its own copy of the PDF');
    const [n1, n2] = data.nodes;
    assert.equal(n1.source.docId, doc.id);
    assert.deepEqual([data.edges[0].from, data.edges[0].to], [n1.id, n2.id]);
    assert.deepEqual(data.groups[0].nodeIds, [n1.id, n2.id]);
    const originals = ['doc-1', 'n-1', 'n-2', 'e-1', 'g-1'];
    assert.ok(![n1.id, n2.id, data.edges[0].id, data.groups[0].id].some((id) => originals.includes(id)));

    const chimica = projectsOnDisk(root).Chimica.slug;
    await cardMenu('Chimica', 'Elimina…');
    await waitUntil(openPrompt, { message: 'the confirmation' });
    const message = await app.exec(() => document.querySelector('dialog.prompt .prompt-message').textContent);
    assert.equal(
      message,
      '"Chimica" e tutto il suo contenuto — PDF, note e collegamenti — verranno eliminati. L\'operazione non è annullabile.',
    );
    await $('dialog.prompt .btn.danger').click();
    await waitUntil(async () => !(await cardNames()).includes('Chimica'), { message: 'the card gone' });
    assert.equal(fs.existsSync(path.join(root, chimica)), false, 'its folder is gone');
  });

  test('import: a project file opens as a new project waiting for its PDFs; a file that is not one creates nothing', async () => {
    const choose = (name, text) =>
      app.exec(
        (n, t) => {
          const input = document.getElementById('import-input');
          const files = new DataTransfer();
          files.items.add(new File([t], n, { type: 'application/json' }));
          input.files = files.files;
          input.dispatchEvent(new Event('change'));
        },
        name,
        text,
      );

    await choose('appunti.json', '{"hello": 1}');
    await waitUntil(async () => (await toasts()).includes('"appunti.json" non è un progetto TRAMELOT'), {
      message: 'the refusal',
    });
    assert.equal(Object.keys(projectsOnDisk(root)).length, 2);

    await choose('atlante.json', EXPORT_FILE);
    await waitUntil(async () => (await app.driver.getTitle()) === 'Atlante (importato) — TRAMELOT', {
      message: 'the imported project open',
    });
    assert.ok((await toasts()).includes('Progetto importato — mancano 3 PDF: riaggiungili per riattivare le fonti'));
    const { data } = await waitUntil(
      () => {
        const p = projectsOnDisk(root)['Atlante (importato)'];
        return p && p.data.groups.length === 1 ? p : null;
      },
      { message: 'the import written' },
    );
    assert.deepEqual(
      data.project.pendingDocs.map((d) => d.name),
      ['Dispensa', 'Mappe', 'Esercizi'],
    );
    assert.equal(data.nodes.length, 2);
    assert.equal(data.edges.length, 1, 'the arrow to a missing node is dropped');
    assert.deepEqual(
      data.groups.map((g) => g.name),
      ['Acque'],
      'the group left with one member is dropped',
    );
  });

  test('keys: v and e switch the mode on the work screen, not inside a prompt; ? and F1 toggle the help; a link that cannot open says so', async () => {
    const mode = () => app.exec(() => document.getElementById('board').dataset.mode);
    const helpOpen = () => app.exec(() => document.getElementById('help').open);
    await $('#board').click();
    await keys('v');
    assert.equal(await mode(), 'select');
    assert.equal(await app.exec(() => document.getElementById('mode-select').getAttribute('aria-pressed')), 'true');
    await keys('e');
    assert.equal(await mode(), 'edit');

    await app.exec(() => {
      window.__mod('ui/modal.js').then((m) => (window.__asked = m.askText('Prova')));
    });
    await waitUntil(openPrompt, { message: 'a prompt' });
    await keys('v', 'e', '?');
    assert.equal(await app.exec(() => document.querySelector('dialog.prompt input').value), 've?');
    assert.equal(await mode(), 'edit');
    assert.equal(await helpOpen(), false);
    await keys(Key.ESCAPE);
    assert.equal(await app.run(() => window.__asked), null);

    await keys('?');
    assert.equal(await helpOpen(), true);
    // An address the host refuses to hand to the system.
    await app.exec(() => (document.getElementById('support-link').href = 'ftp://example.invalid/'));
    await $('#support-link').click();
    await waitUntil(
      async () => (await toasts()).includes('Impossibile aprire il collegamento: ftp://example.invalid/'),
      {
        message: 'the notice',
      },
    );
    await keys(Key.F1);
    assert.equal(await helpOpen(), false);
  });

  test('the theme and the open project survive a restart; home is shown after leaving from home', async () => {
    await $('#work-theme').click();
    assert.equal(await app.exec(() => document.documentElement.dataset.theme), 'light');
    assert.equal(await $('#work-theme').getAttribute('title'), 'Passa al tema scuro');

    await relaunch();
    // Applied by the first script of the document, before any style sheet is read.
    const [theme, firstInHead] = await app.exec(() => [
      document.documentElement.dataset.theme,
      document.head.querySelector('script, link[rel=stylesheet]').tagName,
    ]);
    assert.deepEqual([theme, firstInHead], ['light', 'SCRIPT']);
    assert.equal(await screen(), 'work');
    assert.equal(await app.driver.getTitle(), 'Atlante (importato) — TRAMELOT');
    assert.equal(await $('#home-theme').getAttribute('aria-label'), 'Passa al tema scuro');

    await $('#logo-home').click();
    await relaunch();
    assert.equal(await screen(), 'home');
    await waitUntil(async () => (await cardNames()).length === 3, { message: 'the cards' });
  });

  test('a remembered project deleted behind the program’s back is forgotten and home is shown', async () => {
    await (await cardByName('Storia')).click();
    await waitUntil(async () => (await app.driver.getTitle()) === 'Storia — TRAMELOT', { message: 'Storia open' });
    await relaunch(() => fs.rmSync(path.join(root, 'Storia'), { recursive: true }));
    assert.equal(await screen(), 'home');
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.lastProjectId')), null);
    await waitUntil(async () => (await cardNames()).length === 2, { message: 'the cards' });
    assert.ok(!(await cardNames()).includes('Storia'));

    // A failing store operation reaches the user with the host's message.
    fs.rmSync(path.join(root, projectsOnDisk(root)['Storia (copia)'].slug), { recursive: true });
    await cardMenu('Storia (copia)', 'Duplica');
    await waitUntil(async () => (await toasts()).some((t) => t.startsWith('Impossibile leggere il progetto')), {
      message: 'the failure toast',
    });
  });

  test('a projects folder that cannot be reached at start says so once and keeps the remembered project', async () => {
    await (await cardByName('Atlante (importato)')).click();
    await waitUntil(async () => (await app.driver.getTitle()) === 'Atlante (importato) — TRAMELOT', {
      message: 'Atlante open',
    });
    const id = await app.exec(() => localStorage.getItem('tramelot.lastProjectId'));
    const away = `${root}-altrove`;
    await relaunch(() => fs.renameSync(root, away));
    assert.equal(await screen(), 'home');
    const unreachable = 'Cartella dei progetti non raggiungibile: scegline un’altra';
    await waitUntil(async () => (await toasts()).includes(unreachable), { message: 'the notice' });
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await toasts(), [unreachable]);
    assert.equal(await app.exec(() => localStorage.getItem('tramelot.lastProjectId')), id);

    // The drive is back and the folder chosen again: the project reopens at the next start.
    fs.renameSync(away, root);
    await app.exec((dir) => localStorage.setItem('tramelot.projectsDir', dir), root);
    await relaunch();
    assert.equal(await app.driver.getTitle(), 'Atlante (importato) — TRAMELOT');
  });

  test('widgets: menu placement, Escape closes only the menu, Enter in a confirmation says no', async () => {
    const placed = await app.run(async () => {
      const { showMenu, menuOpen } = await window.__mod('ui/contextmenu.js');
      const items = [{ label: 'Uno', action() {} }, 'sep', { label: 'Due', action() {} }];
      const at = (x, y) => {
        const r = showMenu(x, y, items).getBoundingClientRect();
        return [r.left, r.top, r.width];
      };
      return { right: at(window.innerWidth - 20, 100), corner: at(3, 3), width: window.innerWidth, open: menuOpen() };
    });
    assert.deepEqual(placed.right, [placed.width - 172 - 8, 100, 172]);
    assert.deepEqual(placed.corner.slice(0, 2), [8, 8]);
    assert.equal(placed.open, true);

    await app.exec(() => {
      window.__escapes = 0;
      document.addEventListener('keydown', (e) => e.key === 'Escape' && window.__escapes++);
    });
    await keys(Key.ESCAPE);
    assert.deepEqual(await app.exec(() => [document.querySelector('.menu') !== null, window.__escapes]), [false, 0]);
    await keys(Key.ESCAPE);
    assert.equal(await app.exec(() => window.__escapes), 1);

    await app.exec(() => {
      window.__mod('ui/modal.js').then((m) => (window.__confirmed = m.askConfirm('Sicuro?', 'Davvero?')));
    });
    await waitUntil(openPrompt, { message: 'the confirmation' });
    assert.equal(await app.exec(() => document.activeElement.textContent), 'Annulla');
    await keys(Key.ENTER);
    assert.equal(await app.run(() => window.__confirmed), false);
  });
});

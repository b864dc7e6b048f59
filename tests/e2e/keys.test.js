// Keyboard commands and the shortcut editor in the real application, with real key input
// (WebDriver key actions). The editor's conflict question is the web view's own confirmation box,
// answered through WebDriver's user-prompt commands.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { waitUntil, xClick } from './harness.js';
import * as kit from './boardkit.js';

const { By, Key } = webdriver;

const SHOTS = process.env.TRAMELOT_SHOTS ?? null;
const { uuid } = kit;

function note(id, x, y, text) {
  return { id, projectId: '', x, y, w: 220, h: 90, text, source: null, image: null, style: {} };
}

describe('keys', () => {
  let app;
  let root;

  const actions = () => app.driver.actions();
  const press = (...keys) => {
    let chain = actions();
    const mods = keys.slice(0, -1);
    for (const m of mods) chain = chain.keyDown(m);
    chain = chain.sendKeys(keys.at(-1));
    for (const m of mods.reverse()) chain = chain.keyUp(m);
    return chain.perform();
  };
  /**
   * Presses keys that open the platform's confirmation box. The key action completes only once
   * the box is answered, so it is not awaited before the box is found.
   */
  async function pressIntoQuestion(...keys) {
    const pressed = press(...keys);
    const alert = await waitUntil(
      () =>
        app.driver
          .switchTo()
          .alert()
          .catch(() => null),
      {
        message: 'the confirmation box',
      },
    );
    return { alert, pressed };
  }
  const nodeCount = () => app.exec(() => document.querySelectorAll('#board-nodes .node').length);
  const storedKeymap = () => app.exec(() => JSON.parse(localStorage.getItem('tramelot.keymap') ?? 'null'));
  const keyButton = (id) => app.driver.findElement(By.css(`.keys-dialog .keys-row[data-command="${id}"] .keys-key`));
  const rowText = (id) =>
    app.exec((id) => {
      const row = document.querySelector(`.keys-dialog .keys-row[data-command="${id}"]`);
      return { key: row.querySelector('.keys-key').textContent, reset: !row.querySelector('.keys-reset').disabled };
    }, id);

  /** The page helpers in the page, the splash gone. */
  const ready = () => kit.prepare(app);

  /** Writes a project folder and opens it; its board is drawn when this returns. */
  const openBoard = (nodes = [], groups = []) => kit.openBoard(app, root, { nodes, groups });

  /** Both themes of what is on screen now, as <name>-dark.png and <name>-light.png. */
  async function shots(name) {
    if (!SHOTS) return;
    for (const theme of ['dark', 'light']) {
      await app.exec((t) => (document.documentElement.dataset.theme = t), theme);
      await app.screenshot(path.join(SHOTS, `${name}-${theme}.png`));
    }
    await app.exec(() => (document.documentElement.dataset.theme = 'dark'));
  }

  /** Makes a note with the keys and leaves its editor. */
  async function noteByKeys(...keys) {
    const before = await nodeCount();
    await press(...keys);
    await waitUntil(async () => (await nodeCount()) === before + 1, { message: `a note from ${keys.join('+')}` });
    await waitUntil(() => app.exec(() => document.querySelector('.node.editing') !== null), { message: 'its editor' });
    await press(Key.ESCAPE);
    await waitUntil(() => app.exec(() => document.querySelector('.node.editing') === null), {
      message: 'the editor to close',
    });
  }

  kit.session('keys', (s) => ({ app, root } = s));

  test('"Nuova nota" moved to Ctrl+M in the editor keeps it after a restart; Ctrl+Shift+N no longer makes a note; a conflict is asked, not taken', async () => {
    await openBoard();
    await press(Key.CONTROL, 'k');
    await waitUntil(() => app.exec(() => document.querySelector('dialog.keys-dialog[open]') !== null), {
      message: 'the shortcut editor',
    });
    assert.deepEqual(
      await app.exec(() => [...document.querySelectorAll('.keys-dialog .keys-row')].map((r) => r.dataset.command)),
      [
        ...[
          'undo',
          'redo',
          'redoAlt',
          'search',
          'searchPdf',
          'newNote',
          'copy',
          'duplicate',
          'deleteSel',
          'group',
          'ungroup',
        ],
        ...['selectAll', 'fit', 'exportJson', 'print', 'review', 'closeFocus', 'keys'],
      ],
    );
    assert.deepEqual(await rowText('newNote'), { key: 'Ctrl+Shift+N', reset: false });

    await keyButton('newNote').click();
    await waitUntil(async () => (await rowText('newNote')).key === 'premi…', { message: 'listening' });
    // A modifier alone is not a key: still listening.
    await actions().keyDown(Key.SHIFT).keyUp(Key.SHIFT).perform();
    assert.equal((await rowText('newNote')).key, 'premi…');
    await shots('editor-recording');
    await press(Key.CONTROL, 'm');
    await waitUntil(async () => (await rowText('newNote')).key === 'Ctrl+M', { message: 'Ctrl+M shown' });
    assert.deepEqual(await rowText('newNote'), { key: 'Ctrl+M', reset: true });
    assert.deepEqual(await storedKeymap(), { newNote: 'ctrl+m' });

    // Ctrl+G belongs to "Raggruppa la selezione": the editor asks, and a no keeps both keys.
    await keyButton('duplicate').click();
    const question = await pressIntoQuestion(Key.CONTROL, 'g');
    assert.equal(
      await question.alert.getText(),
      'Ctrl+G è già di "Raggruppa la selezione".\nAssegnarlo a "Duplica la casella selezionata" e toglierlo all\'altro?',
    );
    if (SHOTS) await xShot(app, path.join(SHOTS, 'editor-conflict-dark.png'));
    await question.alert.dismiss();
    await question.pressed;
    await waitUntil(async () => (await rowText('duplicate')).key === 'Ctrl+D', { message: 'Ctrl+D kept' });
    assert.deepEqual(await rowText('group'), { key: 'Ctrl+G', reset: false });
    assert.deepEqual(await storedKeymap(), { newNote: 'ctrl+m' });

    // Asked again in the light theme, and this time taken: the other command is left without a key.
    await app.exec(() => (document.documentElement.dataset.theme = 'light'));
    // The X screen shot below shows the last frame drawn before the box: let the theme reach it.
    await app.nextFrame();
    await new Promise((r) => setTimeout(r, 300));
    await keyButton('duplicate').click();
    const again = await pressIntoQuestion(Key.CONTROL, 'g');
    if (SHOTS) await xShot(app, path.join(SHOTS, 'editor-conflict-light.png'));
    await again.alert.accept();
    await again.pressed;
    await app.exec(() => (document.documentElement.dataset.theme = 'dark'));
    await waitUntil(async () => (await rowText('duplicate')).key === 'Ctrl+G', { message: 'Ctrl+G taken' });
    assert.deepEqual(await rowText('group'), { key: '—', reset: true });
    assert.deepEqual(await storedKeymap(), { newNote: 'ctrl+m', duplicate: 'ctrl+g', group: null });
    // Its reset button gives "Raggruppa la selezione" its key back, which frees "Duplica".
    await app.driver.findElement(By.css('.keys-row[data-command="group"] .keys-reset')).click();
    await waitUntil(async () => (await rowText('group')).key === 'Ctrl+G', { message: 'group reset' });
    await keyButton('duplicate').click();
    await press(Key.ALT, 'd');
    await waitUntil(async () => (await rowText('duplicate')).key === 'Alt+D', { message: 'Alt+D' });

    // Esc while listening stops listening and leaves the editor open.
    await keyButton('search').click();
    await press(Key.ESCAPE);
    await waitUntil(async () => (await rowText('search')).key === 'Ctrl+F', { message: 'listening stopped' });
    assert.equal(await app.exec(() => document.querySelector('dialog.keys-dialog[open]') !== null), true);

    await app.driver.findElement(By.xpath('//dialog[contains(@class,"keys-dialog")]//button[.="Chiudi"]')).click();
    await waitUntil(() => app.exec(() => !document.querySelector('dialog.keys-dialog')), { message: 'editor closed' });
    await noteByKeys(Key.CONTROL, 'm');

    await app.restart();
    await ready();
    await waitUntil(async () => (await nodeCount()) === 1, { message: 'the project reopened with its note' });
    await noteByKeys(Key.CONTROL, 'm');
    await press(Key.CONTROL, Key.SHIFT, 'n');
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(await nodeCount(), 2, 'Ctrl+Shift+N makes nothing now');

    // The help lists the keys as assigned now.
    await press(Key.F1);
    await waitUntil(() => app.exec(() => document.getElementById('help').open), { message: 'the help' });
    const chips = await app.exec(() =>
      Object.fromEntries(
        [...document.querySelectorAll('#help .help-row')].map((r) => [
          r.querySelector('.help-desc').textContent,
          r.querySelector('.help-key').textContent,
        ]),
      ),
    );
    assert.equal(chips['Duplica il nodo selezionato'], 'Alt+D');
    assert.equal(chips['Cerca nella lavagna'], 'Ctrl+F');
    await shots('help-reassigned');
    await press(Key.F1);
    await waitUntil(() => app.exec(() => !document.getElementById('help').open), { message: 'the help closed' });

    // "Ripristina i predefiniti" stores an empty map and gives Ctrl+Shift+N back.
    await press(Key.CONTROL, 'k');
    await waitUntil(() => app.exec(() => document.querySelector('dialog.keys-dialog[open]') !== null), {
      message: 'the shortcut editor',
    });
    await app.driver
      .findElement(By.xpath('//dialog[contains(@class,"keys-dialog")]//button[.="Ripristina i predefiniti"]'))
      .click();
    await waitUntil(async () => (await rowText('newNote')).key === 'Ctrl+Shift+N', { message: 'defaults back' });
    assert.deepEqual(await storedKeymap(), {});
    // The platform's Esc closes the editor.
    await press(Key.ESCAPE);
    await waitUntil(() => app.exec(() => !document.querySelector('dialog.keys-dialog')), { message: 'editor closed' });
    await noteByKeys(Key.CONTROL, Key.SHIFT, 'n');
  });

  test("while one key records, a click on another row's key or on a reset lands; a second click on the recording key keeps it recording", async () => {
    await openBoard();
    await press(Key.CONTROL, 'k');
    await waitUntil(() => app.exec(() => document.querySelector('dialog.keys-dialog[open]') !== null), {
      message: 'the shortcut editor',
    });
    await keyButton('newNote').click();
    await waitUntil(async () => (await rowText('newNote')).key === 'premi…', { message: 'newNote recording' });
    // A click on another row's key moves the recording there.
    await keyButton('copy').click();
    await waitUntil(async () => (await rowText('copy')).key === 'premi…', { message: 'copy recording' });
    assert.equal((await rowText('newNote')).key, 'Ctrl+Shift+N');
    // Clicked again, it keeps recording and says so; the next key lands there.
    await keyButton('copy').click();
    assert.equal((await rowText('copy')).key, 'premi…');
    await press(Key.ALT, 'j');
    await waitUntil(async () => (await rowText('copy')).key === 'Alt+J', { message: 'Alt+J on copy' });
    // A reset pressed while another key records: the recording stops and the reset is done.
    await keyButton('search').click();
    await waitUntil(async () => (await rowText('search')).key === 'premi…', { message: 'search recording' });
    await app.driver.findElement(By.css('.keys-row[data-command="copy"] .keys-reset')).click();
    await waitUntil(async () => (await rowText('copy')).key === 'Ctrl+C', { message: 'copy reset' });
    assert.deepEqual(await rowText('search'), { key: 'Ctrl+F', reset: false });
    await press(Key.ESCAPE);
    await waitUntil(() => app.exec(() => !document.querySelector('dialog.keys-dialog')), { message: 'editor closed' });
    assert.deepEqual(await storedKeymap(), {});
  });

  test('Delete removes the selected nodes and Ctrl+Z brings them back, in place and on disk', async () => {
    const ids = [1, 2, 3].map(uuid);
    const { dir } = await openBoard(ids.map((id, i) => note(id, 40 + i * 260, 60, `N${i}`)));
    await press(Key.CONTROL, 'a');
    await waitUntil(() => app.exec(() => document.querySelectorAll('.node.selected').length === 3), {
      message: 'all selected',
    });
    await press(Key.DELETE);
    await waitUntil(async () => (await nodeCount()) === 0, { message: 'all deleted' });
    const onDisk = (n) => kit.onDisk(dir, (data) => data.nodes.length === n, `${n} nodes in project.json`);
    await onDisk(0);
    await press(Key.CONTROL, 'z');
    await waitUntil(async () => (await nodeCount()) === 3, { message: 'all back' });
    assert.deepEqual(
      await app.exec(() => [...document.querySelectorAll('#board-nodes .node')].map((n) => n.dataset.id)),
      ids,
    );
    await onDisk(3);
    // With nothing selected, Delete is not taken: nothing changes.
    await press(Key.DELETE);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await nodeCount(), 3);
  });

  test('Ctrl+A and Delete typed into the search field act on its text, not on the board', async () => {
    await openBoard([note(uuid(7), 40, 60, 'uno')]);
    await press(Key.CONTROL, 'f');
    await waitUntil(() => app.exec(() => document.activeElement?.id === 'search-field'), { message: 'search focused' });
    await actions().sendKeys('un').perform();
    await press(Key.CONTROL, 'a');
    await press(Key.DELETE);
    await waitUntil(() => app.exec(() => document.getElementById('search-field').value === ''), {
      message: 'the field emptied',
    });
    assert.equal(await nodeCount(), 1, 'Ctrl+A and Delete acted on the text');
  });
  test('Esc with a menu open closes only the menu and leaves the open group open; the next Esc closes the group', async () => {
    const [a, b] = [11, 12].map(uuid);
    const group = { id: uuid(13), name: 'Coppia', nodeIds: [a, b], color: '91,141,217', createdAt: 1 };
    await openBoard([note(a, 60, 80, 'a'), note(b, 340, 80, 'b')], [group]);
    const focused = () => app.run(async () => (await window.__mod('main/state.js')).state.focusedGroupId);
    await app.run(async (g) => {
      const { enterFocus } = await window.__mod('main/groupview.js');
      enterFocus({ id: g });
    }, group.id);
    await waitUntil(async () => (await focused()) === group.id, { message: 'the group open' });

    const spot = await app.exec(() => {
      const r = document.getElementById('board').getBoundingClientRect();
      return { x: Math.round(r.left + r.width * 0.8), y: Math.round(r.top + r.height * 0.8) };
    });
    await xClick(app, spot.x, spot.y, { button: 3 });
    await waitUntil(() => app.exec(() => document.querySelector('.popover') !== null), { message: 'the board menu' });
    await press(Key.ESCAPE);
    await waitUntil(() => app.exec(() => document.querySelector('.popover') === null), { message: 'the menu closed' });
    assert.equal(await focused(), group.id, 'the group stays open');
    await press(Key.ESCAPE);
    await waitUntil(async () => (await focused()) === null, { message: 'the group closed' });
  });

  test('on the home screen Ctrl+F, Ctrl+P and Ctrl+A stay with the web view; Ctrl+P on an empty board says so', async () => {
    await app.run(async () => (await window.__mod('main/screens.js')).goHome());
    await app.exec(() => {
      window.__taken = [];
      window.addEventListener(
        'keydown',
        (e) => e.ctrlKey && e.key !== 'Control' && window.__taken.push([e.key, e.defaultPrevented]),
      );
    });
    for (const k of ['f', 'p', 'a']) await press(Key.CONTROL, k);
    await waitUntil(() => app.exec(() => window.__taken.length === 3), { message: 'the three keys' });
    assert.deepEqual(await app.exec(() => window.__taken), [
      ['f', false],
      ['p', false],
      ['a', false],
    ]);

    await openBoard();
    await press(Key.CONTROL, 'p');
    await waitUntil(async () => (await kit.toastTexts(app)).includes('Niente da stampare: la lavagna è vuota'), {
      message: 'the toast',
    });
  });
});

/** A PNG of the whole X screen of the app (the web view's own screenshot leaves out its dialogs). */
async function xShot(app, file) {
  const { execFileSync } = await import('node:child_process');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const xwd = execFileSync('xwd', ['-root', '-silent', '-display', app.env.DISPLAY], { maxBuffer: 1 << 28 });
  const pnm = execFileSync('xwdtopnm', [], { input: xwd, maxBuffer: 1 << 28, stdio: ['pipe', 'pipe', 'ignore'] });
  fs.writeFileSync(
    file,
    execFileSync('pnmtopng', [], { input: pnm, maxBuffer: 1 << 28, stdio: ['pipe', 'pipe', 'ignore'] }),
  );
}

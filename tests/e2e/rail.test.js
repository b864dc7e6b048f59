// The rail and the import while the open project's record is replaced under them: the delayed
// save of the board's view and the end of an import each put a new object in its place, and
// what waited on the old one must still act on its project.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { FIXTURES, startApp, tempDir, waitUntil } from './harness.js';
import * as kit from './boardkit.js';

const { By } = webdriver;

describe('rail', () => {
  let app;
  let root;
  let inbox;

  const $ = (css) => app.driver.findElement(By.css(css));
  const railNames = () =>
    app.exec(() => [...document.querySelectorAll('#doc-list .doc-name')].map((e) => e.textContent));

  before(async () => {
    root = tempDir('tramelot-e2e-rail-');
    inbox = tempDir('tramelot-e2e-rail-files-');
    fs.copyFileSync(path.join(FIXTURES, 'lines.pdf'), path.join(inbox, 'Dispensa.pdf'));
    fs.copyFileSync(path.join(FIXTURES, 'two-columns.pdf'), path.join(inbox, 'Colonne.pdf'));
    app = await startApp();
    await kit.prepare(app, root);
    await kit.openNewProject(app, root, 'Chimica');
  });

  after(async () => {
    await app?.close();
    for (const dir of [root, inbox]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('"Rimuovi PDF" confirmed after a pan of the board removes the document', async () => {
    await $('#pdf-input').sendKeys(path.join(inbox, 'Dispensa.pdf'));
    await waitUntil(async () => (await railNames()).length === 1, { timeout: 20000, message: 'the import' });

    // A pan, then at once the bin (shown on hover), in one sequence: the view is saved 400 ms
    // after the pan, while the question is open. On a busy machine the sequence may outlast the
    // 400 ms; then the question is declined and the gesture tried again.
    const askedAfterSave = async () => {
      // The open record as the question opens, to see it replaced while the question waits.
      await app.run(async () => {
        const { state } = await window.__mod('main/state.js');
        new MutationObserver((_, watch) => {
          if (!document.querySelector('dialog.prompt[open]')) return;
          window.__asked = state.current;
          watch.disconnect();
        }).observe(document.body, { subtree: true, childList: true, attributes: true });
      });
      const from = await kit.boardSpot(app, 0.5, 0.5);
      const item = await $('#doc-list .doc-item');
      const bin = await $('#doc-list .doc-item .doc-remove');
      await app.driver
        .actions()
        .move({ x: from.x, y: from.y, origin: 'viewport' })
        .press()
        .move({ x: from.x + 60, y: from.y + 30, origin: 'viewport', duration: 30 })
        .move({ x: from.x + 120, y: from.y + 60, origin: 'viewport', duration: 30 })
        .release()
        .move({ origin: item })
        .move({ origin: bin })
        .click()
        .perform();
      await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt[open]') !== null), {
        message: 'the confirmation',
      });
      await kit.sleep(800);
      return app.run(async () => (await window.__mod('main/state.js')).state.current !== window.__asked);
    };
    let replaced = false;
    for (let attempt = 0; attempt < 4 && !replaced; attempt++) {
      replaced = await askedAfterSave();
      if (replaced) break;
      await $('dialog.prompt .btn.ghost').click();
      await waitUntil(() => app.exec(() => document.querySelector('dialog.prompt[open]') === null), {
        message: 'the question declined',
      });
    }
    assert.ok(replaced, 'the view was saved while the question was open');
    await $('dialog.prompt .btn.danger').click();
    await waitUntil(async () => (await railNames()).length === 0, { message: 'the rail without it' });
  });

  test('an import whose project save fails says what was imported, then that saving failed', async () => {
    await kit.clearToasts(app);
    await app.run(async () => {
      const { projects } = await window.__mod('store.js');
      const put = projects.put;
      projects.put = async () => {
        projects.put = put;
        throw new Error('disco pieno');
      };
    });
    await $('#pdf-input').sendKeys(path.join(inbox, 'Colonne.pdf'));
    await waitUntil(async () => (await kit.toasts(app)).length >= 2, { timeout: 20000, message: 'the toasts' });
    assert.deepEqual(await kit.toasts(app), [
      { text: '1 PDF importato', error: false },
      { text: 'Salvataggio del progetto non riuscito dopo l’importazione: disco pieno', error: true },
    ]);
    assert.deepEqual(await railNames(), ['Colonne']);
  });
});

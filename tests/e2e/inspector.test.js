// The node and edge inspectors in the real web view, opened straight from their module on a
// record of the test's own with recording callbacks, and driven by WebDriver clicks, so that what
// a pick writes and reports is seen without the controller.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp } from './harness.js';
import * as kit from './boardkit.js';
import { NODE_STYLE } from '../../src/app/model.js';

const { By } = webdriver;

describe('inspector', () => {
  let app;
  const click = async (css) => (await app.driver.findElement(By.css(css))).click();
  /** The button showing `text` in the inspector row labelled `label`. */
  const inRow = (label, text) =>
    app.driver.findElement(
      By.xpath(`//div[contains(@class,'insp-row')][span[.="${label}"]]//button[normalize-space()="${text}"]`),
    );
  const state = () =>
    app.exec(() => ({
      lit: [...document.querySelectorAll('.inspector .lit')].map((b) => b.title || b.textContent),
      ringed: [...document.querySelectorAll('.inspector .ringed')].map((b) => b.style.background),
      log: window.__insp.log.splice(0),
      style: { ...window.__insp.rec.style },
      open: !!document.querySelector('.inspector'),
    }));
  /** Opens an inspector on a record with logging callbacks; `kind` is "node" or "edge". */
  const open = (kind, rec, opts = {}) =>
    app.run(
      async (kind, rec, opts) => {
        const insp = await import(new URL('app/ui/inspector.js', location.href).href);
        // A quiet surface under the popover, so that a press outside lands on nothing that acts.
        if (!document.getElementById('fx-under')) {
          const under = document.createElement('div');
          under.id = 'fx-under';
          under.style.cssText = 'position:fixed;inset:0;z-index:50;background:var(--bg)';
          document.body.append(under);
        }
        const log = [];
        window.__insp = { rec, log };
        const options = {
          onStyle: (r, key) => log.push(['style', key ?? null]),
          onList: (r, type) => log.push(['list', type]),
          listType: () => 'bullet',
          title: opts.title,
          actions: (opts.actions ?? []).map(([label, danger]) => ({
            label,
            danger,
            action: () => log.push(['action', label, !!document.querySelector('.inspector')]),
          })),
        };
        if (opts.bulk) {
          options.onAlign = (v) => log.push(['align', v]);
          options.onMatchSize = (d, v) => log.push(['size', d, v]);
          if (opts.bulk >= 3) options.onDistribute = (v) => log.push(['distribute', v]);
        }
        if (kind === 'node') insp.openNodeInspector(rec, 300, 120, options);
        else insp.openEdgeInspector(rec, 300, 120, options);
        return true;
      },
      kind,
      rec,
      opts,
    );
  const nodeStyle = (o = {}) => ({ ...NODE_STYLE, ...o });
  const labels = () =>
    app.exec(() =>
      [...document.querySelectorAll('.inspector .insp-label, .inspector .insp-action, .inspector .insp-title')].map(
        (e) => e.textContent,
      ),
    );

  before(async () => {
    app = await startApp();
    await kit.prepare(app);
  });
  after(() => app?.close());

  test('the node inspector shows the current values and writes one property per pick', async () => {
    await open('node', { style: nodeStyle({ borderColor: 'rgba(200,169,110,.55)' }) });
    let s = await state();
    // fontSize 13 is none of S, M, L; the gold border of PDF nodes is no swatch of the palette.
    assert.deepEqual(s.lit, ['1', 'Elenco puntato (Ctrl+Shift+8 mentre scrivi)', 'Sinistra', 'Centrato']);
    assert.equal(s.ringed.length, 2, 'background and text ringed, border not');

    await (await inRow('Carattere', 'M')).click();
    s = await state();
    assert.equal(s.style.fontSize, 14);
    assert.deepEqual(s.log, [['style', 'fontSize']]);
    assert.ok(s.lit.includes('M'));

    const swatches = await app.driver.findElements(By.css('.inspector .insp-row:first-child .insp-swatch'));
    await swatches[2].click();
    await swatches[2].click();
    s = await state();
    assert.equal(s.style.bg, 'rgba(91,141,217,.16)');
    assert.deepEqual(
      s.log,
      [
        ['style', 'bg'],
        ['style', 'bg'],
      ],
      'picking the ringed swatch again calls again',
    );
    assert.equal(s.ringed[0], 'rgba(91, 141, 217, 0.16)');

    await click('.inspector .tog-b');
    s = await state();
    assert.deepEqual([s.style.bold, s.lit.includes('B'), s.log], [true, true, [['style', 'bold']]]);
    await click('.inspector .tog-b');
    s = await state();
    assert.deepEqual([s.style.bold, s.lit.includes('B'), s.log], [false, false, [['style', 'bold']]]);

    await click('.inspector [title="Nessun elenco"]');
    s = await state();
    assert.deepEqual(s.log, [['list', 'none']], 'the list is no style property');
    assert.equal(s.style.list, undefined);
    assert.deepEqual(await labels(), [
      'Sfondo',
      'Testo',
      'Bordo',
      'Spessore',
      'Carattere',
      'Elenco',
      'Allinea',
      'Allinea vert.',
    ]);
  });

  test('the bulk form adds its title and command rows, distribution only from three nodes', async () => {
    await open(
      'node',
      { style: nodeStyle() },
      { bulk: 2, title: '2 caselle selezionate', actions: [['Raggruppa 2 note'], ['Elimina 2 note', true]] },
    );
    const two = await labels();
    assert.deepEqual(two, [
      '2 caselle selezionate',
      'Sfondo',
      'Testo',
      'Bordo',
      'Spessore',
      'Carattere',
      'Elenco',
      'Allinea',
      'Allinea vert.',
      'Allinea orizz.',
      'Allinea vert.',
      'Stessa largh.',
      'Stessa alt.',
      'Raggruppa 2 note',
      'Elimina 2 note',
    ]);
    assert.equal((await state()).lit.includes('Sx'), false, 'commands are never lit as a state');
    await open('node', { style: nodeStyle() }, { bulk: 3, title: '3 caselle selezionate' });
    assert.ok((await labels()).includes('Distribuisci'));
    const rows = await app.driver.findElements(By.css('.inspector .insp-command'));
    const byText = async (t) => {
      for (const r of rows) if ((await r.getText()) === t) return r;
      throw new Error(t);
    };
    await (await byText('Metà')).click();
    await (await byText('Vert.')).click();
    const s = await state();
    assert.deepEqual(s.log, [
      ['align', 'middle'],
      ['distribute', 'y'],
    ]);
    assert.equal(await app.exec(() => document.querySelector('.inspector .insp-actions')), null, 'no actions, no rule');
  });

  test('the edge inspector of a default edge lights its values; an action closes the panel first', async () => {
    await open(
      'edge',
      { style: { dash: 'solid', width: 2, color: 'var(--text3)', capStart: 'none', capEnd: 'arrow' } },
      { actions: [['Elimina freccia', true]] },
    );
    let s = await state();
    assert.deepEqual(s.lit, ['Continuo', '2', 'Niente', 'Freccia']);
    assert.deepEqual(s.ringed, ['var(--text3)']);
    assert.deepEqual(await labels(), ['Tratto', 'Spessore', 'Colore', 'Inizio', 'Fine', 'Elimina freccia']);
    const starts = await app.driver.findElements(By.css('.inspector [title="Freccia"]'));
    await starts[0].click(); // "Inizio"
    s = await state();
    assert.deepEqual([s.style.capStart, s.style.capEnd, s.log], ['arrow', 'arrow', [['style', null]]]);
    assert.ok(await app.exec(() => document.querySelector('.insp-action.danger')));
    await click('.inspector .insp-action');
    s = await state();
    assert.deepEqual(s.log, [['action', 'Elimina freccia', false]]);
    assert.equal(s.open, false);
  });

  test('a press inside the panel goes no further and keeps it open; a press outside closes it', async () => {
    await open('edge', { style: {} });
    const seen = () => app.exec(() => window.__presses.splice(0));
    await app.exec(() => {
      window.__presses = [];
      window.addEventListener('pointerdown', () => window.__presses.push('window'));
    });
    await click('.inspector .insp-label');
    assert.deepEqual(await seen(), []);
    const s = await state();
    assert.equal(s.open, true);
    assert.deepEqual(s.lit, [], 'a style without values lights nothing');
    await app.driver.actions({ async: true }).move({ x: 900, y: 600, origin: 'viewport' }).press().release().perform();
    assert.deepEqual(await seen(), ['window']);
    assert.equal((await state()).open, false);
  });
});

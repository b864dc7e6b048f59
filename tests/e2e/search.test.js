// The board search in the real application, with real key input: accents typed without them,
// stepping through the matches in reading order, the view centred on each at the same zoom.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { waitUntil } from './harness.js';
import { openBoard, session, uuid } from './boardkit.js';

const { By, Key } = webdriver;

function node(id, x, y, text) {
  return { id, x, y, w: 220, h: 90, text, source: null, image: null };
}

describe('board search', () => {
  let app;
  let root;

  session('search', (s) => ({ app, root } = s));

  test('finds "Perché" typed without its accent, steps in reading order, centres each match at the same zoom', async () => {
    await openBoard(app, root, {
      id: uuid(1),
      name: 'Ricerca',
      nodes: [
        node(uuid(11), 2400, 1600, '• Perché le foglie'), // second in reading order
        node(uuid(12), -900, -300, 'PERCHÉ?'), // first
        node(uuid(13), 100, 100, 'Fotosintesi'), // no match
      ],
      viewport: { panX: 0, panY: 0, zoom: 0.8 },
    });

    const state = () =>
      app.exec(() => {
        const board = document.getElementById('board').getBoundingClientRect();
        const current = document.querySelector('#board-nodes .node.match-current');
        const r = current?.getBoundingClientRect();
        return {
          count: document.getElementById('search-count').textContent,
          marked: [...document.querySelectorAll('#board-nodes .node.match')].map((n) => n.dataset.id).sort(),
          current: current?.dataset.id ?? null,
          zoom: document.getElementById('board-zoom-value').textContent,
          offCentre: r
            ? Math.hypot(
                r.left + r.width / 2 - (board.left + board.width / 2),
                r.top + r.height / 2 - (board.top + board.height / 2),
              )
            : null,
          next: document.getElementById('search-next').disabled,
        };
      });

    const field = await app.driver.findElement(By.id('search-field'));
    await field.click();
    await app.driver.actions().sendKeys('perche').perform();
    let s = await waitUntil(
      async () => {
        const now = await state();
        return now.count === '1/2' ? now : null;
      },
      { message: 'two matches counted' },
    );
    assert.deepEqual(s.marked, [uuid(11), uuid(12)].sort());
    assert.equal(s.current, uuid(12), 'the top one first');
    assert.ok(s.offCentre < 2, `the first match is brought to the centre (${s.offCentre} px off)`);
    assert.equal(s.zoom, '80%');

    await app.driver.actions().sendKeys(Key.ENTER).perform();
    s = await waitUntil(async () => ((await state()).count === '2/2' ? state() : null), {
      message: 'the second match',
    });
    assert.equal(s.current, uuid(11));
    assert.ok(s.offCentre < 2, `centred on the second (${s.offCentre} px off)`);
    assert.equal(s.zoom, '80%', 'the zoom stays');

    await app.driver.actions().sendKeys(Key.ENTER).perform();
    s = await waitUntil(async () => ((await state()).count === '1/2' ? state() : null), {
      message: 'wrapped to the first',
    });
    assert.equal(s.current, uuid(12));

    // Ctrl+Z inside the field is the field's, and Esc clears every mark.
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    s = await waitUntil(async () => ((await state()).marked.length === 0 ? state() : null), {
      message: 'the marks cleared',
    });
    assert.equal(s.count, '');
    assert.equal(s.next, true);
    assert.equal(await field.getAttribute('value'), '');

    await field.click();
    await app.driver.actions().sendKeys('zzz').perform();
    s = await waitUntil(async () => ((await state()).count === 'nessuna' ? state() : null), { message: '"nessuna"' });
    assert.equal(s.next, true, 'no matches: the step buttons are off');
  });
});

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { HELP_SECTIONS, helpKeyText } from '../../src/app/main/helpcontent.js';
import { COMMANDS } from '../../src/app/main/keys.js';
import { prettify } from '../../src/app/keymap.js';

const rows = HELP_SECTIONS.flatMap(([, list]) => list);
const defaults = new Map(COMMANDS.map((c) => [c.id, c.default]));
const keyTexts = (keys) => rows.map((row) => helpKeyText(row, keys, prettify));

describe('help key list', () => {
  it('with the default keys reads exactly as written', () => {
    assert.deepEqual(
      keyTexts(defaults),
      rows.map(([text]) => text),
    );
  });

  it('follows reassigned and removed keys, and leaves rows of no command alone', () => {
    const keys = new Map(defaults);
    keys.set('search', 'ctrl+shift+f');
    keys.set('redo', null);
    const texts = new Map(rows.map((row, i) => [row[1], keyTexts(keys)[i]]));
    assert.equal(texts.get('Cerca nella lavagna'), 'Ctrl+Shift+F');
    assert.equal(texts.get('Annulla / Ripeti'), 'Ctrl+Z / —');
    assert.equal(texts.get('Grassetto'), 'Ctrl+B');
    assert.equal(texts.get('Incolla immagine dagli appunti'), 'Ctrl+V');
  });

  it('before the commands are declared shows the written keys', () => {
    assert.deepEqual(
      keyTexts(new Map()),
      rows.map(([text]) => text),
    );
  });

  it('names only commands of the table', () => {
    for (const [, , ids = []] of rows) for (const id of ids) assert.ok(defaults.has(id), id);
  });
});

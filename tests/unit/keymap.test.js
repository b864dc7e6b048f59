import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { FakeStorage } from './helpers/fake-storage.js';

// The module reads the stored map when it loads: give it a storage first.
globalThis.localStorage = new FakeStorage();
localStorage.setItem('tramelot.keymap', JSON.stringify({ newNote: 'ctrl+m', ghost: 'ctrl+q' }));
const km = await import('../../src/app/keymap.js');
const { conflictQuestion } = await import('../../src/app/ui/keysdialog.js');

const TABLE = [
  { id: 'undo', label: 'Annulla', default: 'ctrl+z' },
  { id: 'redo', label: 'Ripeti', default: 'ctrl+shift+z' },
  { id: 'newNote', label: 'Nuova nota', default: 'ctrl+shift+n' },
  { id: 'deleteSel', label: 'Elimina le caselle selezionate', default: 'delete' },
  { id: 'group', label: 'Raggruppa la selezione', default: 'ctrl+g' },
  { id: 'closeFocus', label: 'Richiudi il gruppo aperto', default: 'escape' },
];

const key = (key, mods = {}, code) => ({ key, code, ...mods });

describe('signature', () => {
  const cases = [
    [key('z', { ctrlKey: true }), 'ctrl+z'],
    [key('Z', { ctrlKey: true, shiftKey: true }), 'ctrl+shift+z'],
    [key('z', { metaKey: true }), 'ctrl+z'],
    [key('&', { shiftKey: true }, 'Digit7'), 'shift+7'],
    [key('/', { shiftKey: true }, 'Digit7'), 'shift+7'],
    [key('*', { ctrlKey: true, shiftKey: true }, 'Digit8'), 'ctrl+shift+8'],
    [key('0', { ctrlKey: true }, 'Digit0'), 'ctrl+0'],
    [key(' ', { altKey: true }, 'Space'), 'alt+space'],
    [key('?', { shiftKey: true }, 'Minus'), 'shift+?'],
    [key('Escape'), 'escape'],
    [key('F2'), 'f2'],
    [key('+', { ctrlKey: true }, 'NumpadAdd'), 'ctrl++'],
    [key('Shift', { shiftKey: true }), null],
    [key('Control', { ctrlKey: true }), null],
    [key('Meta', { metaKey: true }), null],
    [key('Alt', { altKey: true }), null],
  ];
  for (const [event, expected] of cases) {
    it(`${JSON.stringify(event)} → ${expected}`, () => assert.equal(km.signature(event), expected));
  }
});

describe('prettify', () => {
  const cases = [
    [null, '—'],
    ['ctrl+shift+z', 'Ctrl+Shift+Z'],
    ['escape', 'Esc'],
    ['f2', 'F2'],
    ['delete', 'Canc'],
    ['ctrl+alt+arrowup', 'Ctrl+Alt+↑'],
    ['space', 'Spazio'],
    ['backspace', '⌫'],
    ['shift+enter', 'Shift+Invio'],
    ['+', '+'],
    ['ctrl++', 'Ctrl++'],
    ['pageup', 'Pageup'],
  ];
  for (const [sig, shown] of cases) it(`${sig} → ${shown}`, () => assert.equal(km.prettify(sig), shown));
});

describe('stored assignments', () => {
  it('keep the good entries of a damaged map and drop the rest', () => {
    const known = new Set(['undo', 'redo', 'newNote', 'group']);
    const text = JSON.stringify({
      undo: 'ctrl+u',
      redo: null,
      newNote: 'Ctrl+M', // not in the one form
      group: 'shift+ctrl+g', // modifiers out of order
      ghost: 'ctrl+q', // no such command
    });
    assert.deepEqual(
      [...km.parseCustom(text, known)],
      [
        ['undo', 'ctrl+u'],
        ['redo', null],
      ],
    );
  });

  for (const text of ['{not json', '[1,2]', '"ctrl+z"', 'null', '', null]) {
    it(`${JSON.stringify(text)} counts as an empty map`, () => assert.equal(km.parseCustom(text).size, 0));
  }

  it('are read at load, checked against the declared table', () => {
    km.defineCommands(TABLE);
    assert.equal(km.keyOf('newNote'), 'ctrl+m');
    assert.equal(km.commandFor('ctrl+m').id, 'newNote');
    assert.equal(km.commandFor('ctrl+shift+n'), null);
    assert.equal(km.commandFor('ctrl+q'), null, 'an entry for an unknown command is ignored');
  });
});

describe('rebinding', () => {
  beforeEach(() => {
    km.defineCommands(TABLE);
    km.resetAll();
  });

  it('a taken key is refused without writing, then taken away with force', () => {
    assert.deepEqual(km.rebind('newNote', 'ctrl+g'), { id: 'group', label: 'Raggruppa la selezione' });
    assert.equal(km.keyOf('newNote'), 'ctrl+shift+n');
    assert.equal(localStorage.getItem('tramelot.keymap'), '{}');

    assert.equal(km.rebind('newNote', 'ctrl+g', true), null);
    assert.equal(km.keyOf('newNote'), 'ctrl+g');
    assert.equal(km.keyOf('group'), null);
    const group = km.commandList().find((c) => c.id === 'group');
    assert.deepEqual(group, { id: 'group', label: 'Raggruppa la selezione', key: null, isDefault: false });
    assert.deepEqual(JSON.parse(localStorage.getItem('tramelot.keymap')), { group: null, newNote: 'ctrl+g' });
  });

  it('a command may keep its own key, and none means no shortcut', () => {
    assert.equal(km.rebind('undo', 'ctrl+z'), null);
    assert.equal(km.rebind('deleteSel', null), null);
    assert.equal(km.commandFor('delete'), null);
    km.resetOne('deleteSel');
    assert.equal(km.commandFor('delete').id, 'deleteSel');
  });

  it('a key that cannot be stored is reported and still holds for the session', () => {
    const failed = [];
    globalThis.window = new EventTarget();
    km.initKeymap(() => false, { onStoreFailure: (err) => failed.push(err.message), signal: AbortSignal.abort() });
    delete globalThis.window;
    localStorage.setItem = () => {
      throw new Error('spazio esaurito');
    };
    try {
      assert.equal(km.rebind('undo', 'ctrl+u'), null);
    } finally {
      delete localStorage.setItem;
    }
    assert.deepEqual(failed, ['spazio esaurito']);
    assert.equal(km.keyOf('undo'), 'ctrl+u');
  });

  it('resetAll stores an empty object', () => {
    km.rebind('undo', 'ctrl+u');
    km.resetAll();
    assert.equal(localStorage.getItem('tramelot.keymap'), '{}');
    assert.ok(km.commandList().every((c) => c.isDefault));
  });
});

describe('which key press runs a command', () => {
  beforeEach(() => {
    km.defineCommands(TABLE);
    km.resetAll();
  });

  it('passes while typing or blocked, and when the command cannot run', () => {
    let canUndo = false;
    km.bind(
      'undo',
      () => 'undone',
      () => canUndo,
    );
    km.bind(
      'closeFocus',
      () => {},
      () => false,
    );
    const ctrlZ = key('z', { ctrlKey: true });
    assert.equal(km.commandToRun(ctrlZ, { typing: false, blocked: false }), null, 'inactive: the key stays');
    canUndo = true;
    assert.equal(km.commandToRun(ctrlZ, { typing: false, blocked: false }).id, 'undo');
    assert.equal(km.commandToRun(ctrlZ, { typing: true, blocked: false }), null);
    assert.equal(km.commandToRun(ctrlZ, { typing: false, blocked: true }), null);
    assert.equal(km.commandToRun(key('Escape'), { typing: false, blocked: false }), null);
    assert.equal(km.commandToRun(key('Shift', { shiftKey: true }), { typing: false, blocked: false }), null);
  });

  it('ignores bind for an unknown id', () => {
    km.bind('nope', () => {});
    assert.equal(km.commandList().length, TABLE.length);
  });
});

describe('the editor', () => {
  it('asks about a conflict in these words', () => {
    assert.equal(
      conflictQuestion('Ctrl+G', 'Raggruppa la selezione', 'Nuova nota'),
      'Ctrl+G è già di "Raggruppa la selezione".\nAssegnarlo a "Nuova nota" e toglierlo all\'altro?',
    );
  });
});

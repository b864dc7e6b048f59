import { describe, it } from 'node:test';
import assert from 'node:assert/strict';

const { saveExport } = await import('../../src/app/main/exportfile.js');

/** A host save that answers its dialogs from a list and records what it did. */
function fakeSave(answers, { failWrite = false } = {}) {
  const log = [];
  return {
    log,
    pick: async (name) => {
      log.push(['pick', name]);
      const answer = answers.shift();
      if (answer instanceof Error) throw answer;
      return answer;
    },
    write: async (handle, text) => {
      log.push(['write', handle, text]);
      if (failWrite) throw new Error('impossibile scrivere il file "a.json": Permission denied (os error 13)');
    },
  };
}

describe('saveExport', () => {
  it('asks once per project, replaces the chosen file after, and asks again when told to or for another project', async () => {
    const save = fakeSave(['h1', 'h2', 'h3', 'h4']);
    const download = () => save.log.push(['download']);
    const run = (text, project, askAgain) => saveExport(text, 'p.json', project, { save, askAgain, download });
    assert.equal(await run('one', 'P'), 'saved');
    assert.equal(await run('two', 'P'), 'saved');
    assert.equal(await run('three', 'P', true), 'saved');
    assert.equal(await run('four', 'Q'), 'saved');
    assert.equal(await run('five', 'P'), 'saved');
    assert.deepEqual(save.log, [
      ['pick', 'p.json'],
      ['write', 'h1', 'one'],
      ['write', 'h1', 'two'],
      ['pick', 'p.json'],
      ['write', 'h2', 'three'],
      ['pick', 'p.json'],
      ['write', 'h3', 'four'],
      ['pick', 'p.json'],
      ['write', 'h4', 'five'],
    ]);
  });

  it('a cancelled dialog writes nothing and is remembered as nothing', async () => {
    const save = fakeSave([null, 'h']);
    const download = () => save.log.push(['download']);
    assert.equal(await saveExport('x', 'p.json', 'C', { save, download }), 'cancelled');
    assert.equal(await saveExport('y', 'p.json', 'C', { save, download }), 'saved');
    assert.deepEqual(save.log, [
      ['pick', 'p.json'],
      ['pick', 'p.json'],
      ['write', 'h', 'y'],
    ]);
  });

  it('a dialog that fails falls back to the download; without the host it is a download', async () => {
    const save = fakeSave([new Error('dialog.save: una finestra di scelta è già aperta')]);
    const log = [];
    const download = () => log.push('download');
    const quiet = console.error;
    console.error = () => {};
    try {
      assert.equal(await saveExport('x', 'p.json', 'D', { save, download }), 'downloaded');
    } finally {
      console.error = quiet;
    }
    assert.equal(await saveExport('x', 'p.json', 'D', { save: null, download }), 'downloaded');
    const cancelled = async () => 'cancelled';
    assert.equal(await saveExport('x', 'p.json', 'D', { save: null, download: cancelled }), 'cancelled');
    assert.deepEqual(log, ['download', 'download']);
    assert.deepEqual(save.log, [['pick', 'p.json']]);
  });

  it('a write that fails rejects in Italian and forgets the file, so the next export asks again', async () => {
    const save = fakeSave(['h1', 'h2'], { failWrite: true });
    const download = () => save.log.push(['download']);
    await assert.rejects(
      saveExport('x', 'p.json', 'W', { save, download }),
      new Error('Esportazione non riuscita: impossibile scrivere il file "a.json": Permission denied (os error 13)'),
    );
    await assert.rejects(saveExport('x', 'p.json', 'W', { save, download }));
    assert.deepEqual(
      save.log.map(([op]) => op),
      ['pick', 'write', 'pick', 'write'],
    );
  });
});

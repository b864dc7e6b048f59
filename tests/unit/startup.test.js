import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { saveFailureText } from '../../src/app/main/startup.js';

describe('the toast of a failed background save', () => {
  it("says that a save failed once, in the host's words when they say it already", () => {
    const cases = [
      [
        'Salvataggio non riuscito: Permission denied (os error 13)',
        'Salvataggio non riuscito: Permission denied (os error 13)',
      ],
      [
        'Scrittura non riuscita: No space left on device (os error 28)',
        'Scrittura non riuscita: No space left on device (os error 28)',
      ],
      [
        'Cartella del progetto non creata: Read-only file system (os error 30)',
        'Cartella del progetto non creata: Read-only file system (os error 30)',
      ],
      [
        'Nessuna cartella dei progetti configurata',
        'Salvataggio non riuscito: Nessuna cartella dei progetti configurata',
      ],
      ['Percorso non ammesso: Storia', 'Salvataggio non riuscito: Percorso non ammesso: Storia'],
    ];
    for (const [message, shown] of cases) assert.equal(saveFailureText(message), shown);
  });
});

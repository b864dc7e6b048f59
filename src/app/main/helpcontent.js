// What the help dialog lists: the sections of key and description. A row that shows a
// command's shortcut names the command, so that it shows the key the user assigned.

/** @typedef {[string, string, string[]?]} HelpRow key as written for the default keys, description, commands */

/** @type {Array<[string, HelpRow[]]>} */
export const HELP_SECTIONS = [
  [
    'Lavagna',
    [
      ['Doppio clic su sfondo', 'Nuova nota'],
      ['Ctrl+V', 'Incolla immagine dagli appunti'],
      ['Ctrl+Z / Ctrl+Shift+Z', 'Annulla / Ripeti', ['undo', 'redo']],
      ['Ctrl+F', 'Cerca nella lavagna', ['search']],
      ['Ctrl+Shift+F', 'Cerca nel PDF', ['searchPdf']],
      ['Ctrl+K', 'Scorciatoie personalizzate', ['keys']],
      ['V', 'Passa alla modalità Selezione'],
      ['E', 'Passa alla modalità Modifica/Pan'],
    ],
  ],
  [
    'Nodi e selezione',
    [
      ['Clic (mod. Modifica)', "Apre l'editor testo"],
      ['Clic (mod. Selezione)', 'Seleziona il nodo'],
      ['Shift+clic', 'Aggiunge/rimuove dalla selezione'],
      ['Shift+drag su sfondo', 'Selezione per area'],
      ['Doppio clic su nodo', 'Salta alla fonte nel PDF'],
      ['Ctrl+C', 'Copia il nodo (o la selezione multipla)', ['copy']],
      ['Ctrl+V', 'Incolla le caselle copiate (o immagine da clipboard)'],
      ['Ctrl+D', 'Duplica il nodo selezionato', ['duplicate']],
      ['Tasto destro', 'Menu contestuale'],
      ['Tasto destro → Connessione', 'Crea freccia libera'],
      ['Drag verso altro nodo', 'Crea freccia (dwell)'],
    ],
  ],
  [
    'Testo (in editing)',
    [
      ['Ctrl+B', 'Grassetto'],
      ['Ctrl+I', 'Corsivo'],
      ['Ctrl+U', 'Sottolineato'],
      ['Ctrl+Shift+S', 'Barrato'],
      ['Ctrl+Shift+8', 'Elenco puntato'],
      ['Ctrl+Shift+7', 'Elenco numerato'],
      ['Invio', 'Chiude e salva'],
    ],
  ],
  [
    'Navigazione',
    [
      ['Rotellina / Pinch', 'Zoom in/out'],
      ['Drag su sfondo', 'Pan lavagna'],
      ['Spazio+drag (PDF)', 'Pan nel PDF'],
      ['Tasto centrale+drag (PDF)', 'Pan nel PDF'],
      ['‹ / › (barra laterale)', 'Mostra/nascondi rail documenti'],
      ['‹ (lavagna)', 'Nascondi pannello PDF'],
    ],
  ],
  [
    'Ripasso',
    [
      ['Ctrl+R', 'Ripassa a testi coperti (selezione, gruppo aperto o tutto)', ['review']],
      ['Spazio / Clic', 'Scopre la casella'],
      ['1', 'Lo sapevo'],
      ['2', 'Da rivedere'],
      ['⌫', 'Torna alla casella precedente'],
      ['Esc', 'Esce dal ripasso'],
      ['Mostra ripasso', 'Un pallino per casella: rosso box 1, ambra 2, blu 3, viola 4, verde 5'],
    ],
  ],
];

/**
 * The key text of a help row: the current keys of its commands, shown as people read them and
 * joined by " / ", or the row's own text when it names no command or a command is unknown.
 * @param {HelpRow} row
 * @param {Map<string, string|null>} keys current key of each declared command
 * @param {(sig: string|null) => string} prettify
 * @returns {string}
 */
export function helpKeyText([text, , commands], keys, prettify) {
  if (!commands || !commands.every((id) => keys.has(id))) return text;
  return commands.map((id) => prettify(keys.get(id))).join(' / ');
}

// What the help dialog lists: four sections of key and description.

/** @type {Array<[string, Array<[string, string]>]>} */
export const HELP_SECTIONS = [
  [
    'Lavagna',
    [
      ['Doppio clic su sfondo', 'Nuova nota'],
      ['Ctrl+V', 'Incolla immagine dagli appunti'],
      ['Ctrl+Z / Ctrl+Shift+Z', 'Annulla / Ripeti'],
      ['Ctrl+F', 'Cerca nella lavagna'],
      ['Ctrl+K', 'Scorciatoie personalizzate'],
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
      ['Ctrl+C', 'Copia il nodo (o la selezione multipla)'],
      ['Ctrl+V', 'Incolla le caselle copiate (o immagine da clipboard)'],
      ['Ctrl+D', 'Duplica il nodo selezionato'],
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
];

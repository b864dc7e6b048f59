// The inspector: the formatting popover of a node or an edge, with the contextual actions under
// its controls. It knows nothing of groups, selection or storage: the caller passes the record,
// the callbacks and the actions, and redraws and saves. Every style control writes one property
// into the record's style and names it to the caller, which with several nodes selected copies
// only that property (copying the whole style would wipe out the gold border of PDF nodes).

import { closeMenu, openPopover } from './contextmenu.js';
import { commandRow, row, segmentedRow, swatchRow, toggle } from './controls.js';
import { alignIcon, capIcon, listIcon, strokeIcon } from './inspectoricons.js';

// Stored exactly as written: "var(--…)" follows the theme, the others are fixed colours. The
// first of each is the default of the style tables.
export const NODE_BACKGROUNDS = Object.freeze([
  'var(--bg3)',
  'rgba(200,169,110,.16)',
  'rgba(91,141,217,.16)',
  'rgba(76,175,130,.16)',
  'rgba(224,92,106,.16)',
  'rgba(155,127,212,.16)',
]);
export const NODE_TEXT_COLORS = Object.freeze([
  'var(--text)',
  '#c8a96e',
  '#5b8dd9',
  '#4caf82',
  '#e05c6a',
  '#9b7fd4',
  '#e8a838',
]);
export const NODE_BORDER_COLORS = Object.freeze([
  'var(--border)',
  '#c8a96e',
  '#5b8dd9',
  '#4caf82',
  '#e05c6a',
  '#9b7fd4',
]);
export const EDGE_COLORS = Object.freeze([
  'var(--text3)',
  'var(--text)',
  '#c8a96e',
  '#5b8dd9',
  '#4caf82',
  '#e05c6a',
  '#9b7fd4',
]);

const CAP_OPTIONS = [
  { value: 'none', icon: capIcon('none'), title: 'Niente' },
  { value: 'arrow', icon: capIcon('arrow'), title: 'Freccia' },
  { value: 'circle', icon: capIcon('circle'), title: 'Tondo' },
  { value: 'square', icon: capIcon('square'), title: 'Quadrato' },
];

/**
 * @typedef {{label: string, action: () => void, danger?: boolean}} Action
 * @typedef {{
 *   onStyle: (rec: object, key: string) => void,
 *   onList?: (rec: object, type: 'none'|'bullet'|'number') => void,
 *   listType?: (rec: object) => string,
 *   actions?: Action[],
 *   title?: string,
 *   onAlign?: (value: string) => void,
 *   onDistribute?: (axis: 'x'|'y') => void,
 *   onMatchSize?: (dim: 'w'|'h', ext: 'max'|'min') => void,
 * }} NodeInspectorOptions
 *   onAlign, onDistribute and onMatchSize are given only for a multiple selection: their
 *   presence is what adds their rows.
 */

/**
 * Opens the node inspector as the popover at a screen point.
 * @param {{style?: Record<string, unknown>}} rec the live node record; each pick changes it in place
 * @param {number} x
 * @param {number} y
 * @param {NodeInspectorOptions} options
 * @returns {HTMLElement} the panel
 */
export function openNodeInspector(rec, x, y, options) {
  const { onStyle, onList, listType, actions = [], title, onAlign, onDistribute, onMatchSize } = options;
  const style = styleOf(rec);
  const pick = (key) => (value) => {
    styleOf(rec)[key] = value;
    onStyle(rec, key);
  };
  const seg = (options, key) => segmentedRow(options, style[key], pick(key));
  const toggleOf = (label, key) =>
    toggle({ value: key, label, className: `tog-${label.toLowerCase()}` }, style[key] === true, pick(key));

  const rows = [
    row('Sfondo', swatchRow(NODE_BACKGROUNDS, style.bg, pick('bg'))),
    row('Testo', swatchRow(NODE_TEXT_COLORS, style.fg, pick('fg'))),
    row('Bordo', swatchRow(NODE_BORDER_COLORS, style.borderColor, pick('borderColor'))),
    row('Spessore', seg(numbered([1, 2, 3]), 'borderWidth')),
    row(
      'Carattere',
      seg(
        [
          { value: 12, label: 'S' },
          { value: 14, label: 'M' },
          { value: 18, label: 'L' },
        ],
        'fontSize',
      ),
      toggleOf('B', 'bold'),
      toggleOf('I', 'italic'),
      toggleOf('U', 'underline'),
      toggleOf('S', 'strike'),
    ),
    // The list lives in the text, not in the style: its own callback, its state read from the text.
    row(
      'Elenco',
      segmentedRow(
        [
          { value: 'none', icon: listIcon('none'), title: 'Nessun elenco' },
          { value: 'bullet', icon: listIcon('bullet'), title: 'Elenco puntato (Ctrl+Shift+8 mentre scrivi)' },
          { value: 'number', icon: listIcon('number'), title: 'Elenco numerato (Ctrl+Shift+7 mentre scrivi)' },
        ],
        listType ? listType(rec) : 'none',
        (type) => onList?.(rec, type),
      ),
    ),
    row(
      'Allinea',
      seg(
        [
          { value: 'left', icon: alignIcon('left'), title: 'Sinistra' },
          { value: 'center', icon: alignIcon('center'), title: 'Centro' },
          { value: 'right', icon: alignIcon('right'), title: 'Destra' },
        ],
        'align',
      ),
    ),
    row(
      'Allinea vert.',
      seg(
        [
          { value: 'top', label: '▲', title: 'In alto' },
          { value: 'center', label: '●', title: 'Centrato' },
          { value: 'bottom', label: '▼', title: 'In basso' },
        ],
        'verticalAlign',
      ),
    ),
  ];
  // Layout of a multiple selection: commands, never a state.
  if (onAlign) {
    const align = (value) => onAlign(value);
    rows.push(
      row(
        'Allinea orizz.',
        commandRow(
          labelled([
            ['Sx', 'left'],
            ['Centro', 'center'],
            ['Dx', 'right'],
          ]),
          align,
        ),
      ),
      row(
        'Allinea vert.',
        commandRow(
          labelled([
            ['Alto', 'top'],
            ['Metà', 'middle'],
            ['Basso', 'bottom'],
          ]),
          align,
        ),
      ),
    );
  }
  if (onDistribute) {
    rows.push(
      row(
        'Distribuisci',
        commandRow(
          labelled([
            ['Orizz.', 'x'],
            ['Vert.', 'y'],
          ]),
          (axis) => onDistribute(axis),
        ),
      ),
    );
  }
  if (onMatchSize) {
    const ext = labelled([
      ['Max', 'max'],
      ['Min', 'min'],
    ]);
    rows.push(
      row(
        'Stessa largh.',
        commandRow(ext, (v) => onMatchSize('w', v)),
      ),
      row(
        'Stessa alt.',
        commandRow(ext, (v) => onMatchSize('h', v)),
      ),
    );
  }
  return open(x, y, title, rows, actions);
}

/**
 * Opens the edge inspector as the popover at a screen point. An edge has no bulk formatting:
 * `onStyle` gets no key.
 * @param {{style?: Record<string, unknown>}} rec the live edge record; each pick changes it in place
 * @param {number} x
 * @param {number} y
 * @param {{onStyle: (rec: object) => void, actions?: Action[]}} options
 * @returns {HTMLElement} the panel
 */
export function openEdgeInspector(rec, x, y, { onStyle, actions = [] }) {
  const style = styleOf(rec);
  const pick = (key) => (value) => {
    styleOf(rec)[key] = value;
    onStyle(rec);
  };
  const rows = [
    row(
      'Tratto',
      segmentedRow(
        [
          { value: 'solid', icon: strokeIcon('solid'), title: 'Continuo' },
          { value: 'dashed', icon: strokeIcon('dashed'), title: 'Tratteggiato' },
          { value: 'dotted', icon: strokeIcon('dotted'), title: 'Punteggiato' },
        ],
        style.dash,
        pick('dash'),
      ),
    ),
    row('Spessore', segmentedRow(numbered([1, 2, 3, 4]), style.width, pick('width'))),
    row('Colore', swatchRow(EDGE_COLORS, style.color, pick('color'))),
    row('Inizio', segmentedRow(CAP_OPTIONS, style.capStart, pick('capStart'))),
    row('Fine', segmentedRow(CAP_OPTIONS, style.capEnd, pick('capEnd'))),
  ];
  return open(x, y, undefined, rows, actions);
}

/**
 * The record's style, made an object first when an odd record has none: a pick must land
 * somewhere.
 * @param {{style?: unknown}} rec
 * @returns {Record<string, unknown>}
 */
function styleOf(rec) {
  if (!rec.style || typeof rec.style !== 'object') rec.style = {};
  return /** @type {Record<string, unknown>} */ (rec.style);
}

/** @param {number[]} values @returns {{value: number, label: string}[]} */
const numbered = (values) => values.map((value) => ({ value, label: String(value) }));
/** @param {[string, string][]} pairs label → value */
const labelled = (pairs) => pairs.map(([label, value]) => ({ label, value }));

/**
 * Builds the panel (heading, rows, then the actions under a rule) and opens it as the popover.
 * @param {number} x
 * @param {number} y
 * @param {string|undefined} title
 * @param {HTMLElement[]} rows
 * @param {Action[]} actions
 */
function open(x, y, title, rows, actions) {
  const panel = document.createElement('div');
  panel.className = 'inspector';
  panel.setAttribute('role', 'dialog');
  if (title) {
    const heading = document.createElement('div');
    heading.className = 'insp-title';
    heading.textContent = title;
    panel.setAttribute('aria-label', title);
    panel.append(heading);
  }
  panel.append(...rows);
  if (actions.length > 0) {
    const list = document.createElement('div');
    list.className = 'insp-actions';
    for (const { label, action, danger } of actions) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = danger ? 'insp-action danger' : 'insp-action';
      b.textContent = label;
      // Closed first: the panel must not stay open behind what the action opens.
      b.addEventListener('click', () => {
        closeMenu();
        action();
      });
      list.append(b);
    }
    panel.append(list);
  }
  // A press inside goes no further than the panel: no pan, drag or selection on the board.
  panel.addEventListener('pointerdown', (e) => e.stopPropagation());
  return openPopover(x, y, panel);
}

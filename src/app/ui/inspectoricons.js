// The inspector's small drawings, 20 × 14 units, in the button's text colour: end caps,
// strokes, list kinds and text alignments. The markup is static, so callers may put it into
// innerHTML.

const wrap = (body) => `<svg class="insp-icon" viewBox="0 0 20 14" aria-hidden="true" focusable="false">${body}</svg>`;
const line = (x1, y1, x2, y2, width, extra = '') =>
  `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}" stroke="currentColor" stroke-width="${width}"${extra}/>`;

const CAP_SHAPES = {
  none: '',
  arrow: '<path d="M11 3L18 7L11 11z" fill="currentColor"/>',
  circle: '<circle cx="15" cy="7" r="3" fill="currentColor"/>',
  square: '<rect x="12" y="4" width="6" height="6" fill="currentColor"/>',
};

/**
 * An end cap: a short line and the cap's shape at its right end.
 * @param {'none'|'arrow'|'circle'|'square'} cap
 */
export function capIcon(cap) {
  return wrap(line(1, 7, 14, 7, 1.6) + (CAP_SHAPES[cap] ?? ''));
}

const STROKE_DASH = {
  solid: '',
  dashed: ' stroke-dasharray="5 3"',
  dotted: ' stroke-dasharray="0.1 3.5" stroke-linecap="round"',
};

/**
 * A stroke: a line drawn continuous, dashed or dotted.
 * @param {'solid'|'dashed'|'dotted'} dash
 */
export function strokeIcon(dash) {
  return wrap(line(1, 7, 19, 7, 1.8, STROKE_DASH[dash] ?? ''));
}

const LIST_ROWS = [
  [4, 18],
  [7.5, 18],
  [11, 14],
];

/**
 * A list kind: three text lines, bare, with dots, or with the numbers 1 to 3 in front.
 * @param {'none'|'bullet'|'number'} kind
 */
export function listIcon(kind) {
  const start = kind === 'none' ? 2 : 6;
  let body = '';
  LIST_ROWS.forEach(([y, end], i) => {
    body += line(start, y, end, y, 1.4, ' stroke-linecap="round"');
    if (kind === 'bullet') body += `<circle cx="3" cy="${y}" r="1.3" fill="currentColor"/>`;
    if (kind === 'number') {
      body += `<text x="1" y="${y + 1.6}" font-size="4.2" fill="currentColor">${i + 1}</text>`;
    }
  });
  return wrap(body);
}

const ALIGN_ROWS = {
  left: [
    [2, 14],
    [2, 10],
    [2, 13],
  ],
  center: [
    [4, 16],
    [6, 14],
    [4, 16],
  ],
  right: [
    [6, 18],
    [10, 18],
    [7, 18],
  ],
};

/**
 * A text alignment: three lines of different lengths, flush left, centred or flush right.
 * @param {'left'|'center'|'right'} align
 */
export function alignIcon(align) {
  const rows = ALIGN_ROWS[align] ?? ALIGN_ROWS.left;
  return wrap(rows.map(([x1, x2], i) => line(x1, 4 + 3 * i, x2, 4 + 3 * i, 1.4, ' stroke-linecap="round"')).join(''));
}

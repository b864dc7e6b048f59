// Simple line icons drawn in the current text colour. The markup is static, so callers may
// put it into innerHTML.

const PATHS = {
  sun:
    '<circle cx="8" cy="8" r="3"/><path d="M8 1.5v1.6M8 12.9v1.6M1.5 8h1.6M12.9 8h1.6' +
    'M3.4 3.4l1.1 1.1M11.5 11.5l1.1 1.1M3.4 12.6l1.1-1.1M11.5 4.5l1.1-1.1"/>',
  moon: '<path d="M13.6 10.1A6 6 0 0 1 5.9 2.4a6 6 0 1 0 7.7 7.7z"/>',
  pencil: '<path d="M10.8 2.6l2.6 2.6-8 8-3.3.7.7-3.3z"/><path d="M9.3 4.1l2.6 2.6"/>',
  arrow: '<path d="M3.5 2.5l9 5.2-4 1 2.4 4.2-1.7 1-2.4-4.2-3.3 2.6z"/>',
  bin: '<path d="M2.5 4h11M6.5 4V2.5h3V4M4 4l.7 9.5h6.6L12 4"/><path d="M6.6 6.5v4.5M9.4 6.5v4.5"/>',
};

/**
 * The markup of one icon, 15 px, stroked in currentColor.
 * @param {keyof PATHS} name sun, moon, pencil, arrow or bin
 * @returns {string}
 */
export function iconSvg(name) {
  return `<svg class="ico" viewBox="0 0 16 16" aria-hidden="true" focusable="false">${PATHS[name] ?? ''}</svg>`;
}

// Text measurement without layout: one canvas context, the application's sans family.

/** @type {CanvasRenderingContext2D|null} */
let context = null;
let family = '';

/**
 * Width in px of a text set on one line in the sans family at `fontSize` px, regular weight.
 * Nothing is laid out: a canvas measures it.
 * @param {string} text
 * @param {number} fontSize
 * @returns {number}
 */
export function textWidth(text, fontSize) {
  if (!context) {
    context = document.createElement('canvas').getContext('2d');
    family = getComputedStyle(document.documentElement).getPropertyValue('--sans').trim() || 'sans-serif';
  }
  context.font = `400 ${fontSize}px ${family}`;
  return context.measureText(text).width;
}

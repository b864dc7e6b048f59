// Texts of the project library that depend on numbers and dates.

const two = (n) => String(n).padStart(2, '0');

/**
 * A moment as day/month/year in the local time zone, day and month with two digits.
 * @param {number} ts milliseconds since the epoch
 * @returns {string} e.g. 05/03/2026
 */
export function formatDate(ts) {
  const d = new Date(ts);
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()}`;
}

/**
 * The details line of a project card.
 * @param {number} docCount
 * @param {number} nodeCount
 * @returns {string} e.g. "3 PDF · 12 note", "1 PDF · 1 nota"
 */
export function cardDetails(docCount, nodeCount) {
  return `${docCount} PDF · ${nodeCount} ${nodeCount === 1 ? 'nota' : 'note'}`;
}

/**
 * The notice after an import.
 * @param {number} missing how many PDFs the imported project waits for
 * @returns {string}
 */
export function importedMessage(missing) {
  if (missing === 0) return 'Progetto importato';
  if (missing === 1) return 'Progetto importato — manca 1 PDF: riaggiungilo per riattivare le fonti';
  return `Progetto importato — mancano ${missing} PDF: riaggiungili per riattivare le fonti`;
}

/**
 * The notice after a JSON Canvas import: what was turned into text, what was left out.
 * @param {{converted: number, skippedNodes: number, droppedEdges: number}} counts
 * @param {number} missing how many PDFs the imported project waits for
 * @returns {string}
 */
export function canvasImportedMessage({ converted, skippedNodes, droppedEdges }, missing) {
  const parts = [];
  if (converted > 0)
    parts.push(`${converted} ${converted === 1 ? 'elemento trasformato' : 'elementi trasformati'} in testo`);
  if (skippedNodes > 0) parts.push(`${skippedNodes} ${skippedNodes === 1 ? 'nodo saltato' : 'nodi saltati'}`);
  if (droppedEdges > 0) {
    parts.push(`${droppedEdges} ${droppedEdges === 1 ? 'freccia scartata' : 'frecce scartate'}`);
  }
  const base = importedMessage(missing);
  return parts.length === 0 ? base : `${base} (${parts.join(', ')})`;
}

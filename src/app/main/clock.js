// The clock the review schedule reads. Under automation only, a test may replace it through the
// page (`tramelotTestClock`, a function returning epoch milliseconds) to see the next day come;
// in a normal run the property is never read.

/** @returns {number} epoch milliseconds now */
export function now() {
  const fake = navigator.webdriver ? /** @type {any} */ (globalThis).tramelotTestClock : undefined;
  return typeof fake === 'function' ? Number(fake()) : Date.now();
}

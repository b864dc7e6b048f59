// The kept text of PDFs: each page read once per document, a page that fails counts as empty, a
// cancelled reading stops, and a document removed while it is read keeps nothing.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  dropAllText,
  dropText,
  engineSource,
  keptTexts,
  pageHits,
  readAll,
  setRecognisedText,
} from '../../src/app/pdf/find.js';
import { compileQuery } from '../../src/app/pdf/findtext.js';

/** An engine document whose pages hold the given strings; `fail` pages reject. */
function fakeDoc(pages, { fail = [] } = {}) {
  const reads = [];
  return {
    reads,
    numPages: pages.length,
    async getPage(num) {
      return {
        getViewport: () => ({ transform: [1, 0, 0, -1, 0, 400] }),
        async getTextContent() {
          reads.push(num);
          if (fail.includes(num)) throw new Error('broken page');
          return { items: [{ str: pages[num - 1], hasEOL: false, transform: [12, 0, 0, 12, 10, 300], width: 100 }] };
        },
      };
    },
  };
}

describe('kept PDF text', () => {
  test('each page is read once; a second reading serves every page from what is kept', async () => {
    dropAllText();
    const doc = fakeDoc(['alfa beta', 'gamma', 'beta delta']);
    const seen = [];
    const texts = await readAll(engineSource(doc), 'd1', { onPage: (n) => seen.push(n) });
    assert.deepEqual(doc.reads, [1, 2, 3]);
    assert.deepEqual(seen, [1, 2, 3]);
    assert.equal(texts.length, 3);
    await readAll(engineSource(doc), 'd1');
    assert.deepEqual(doc.reads, [1, 2, 3], 'nothing read again');
    const hits = texts.flatMap((t, i) => pageHits(t, i + 1, compileQuery('BETA')));
    assert.deepEqual(
      hits.map((h) => [h.page, h.start]),
      [
        [1, 5],
        [3, 0],
      ],
    );
    assert.equal(hits[0].rects.length, 1);
  });

  test('a page that cannot be read counts as empty and the reading goes on', async () => {
    dropAllText();
    const doc = fakeDoc(['uno', 'due', 'tre'], { fail: [2] });
    const orig = console.error;
    console.error = () => {};
    try {
      const texts = await readAll(engineSource(doc), 'd2');
      assert.deepEqual(
        texts.map((t) => t.text),
        ['uno', '', 'tre'],
      );
    } finally {
      console.error = orig;
    }
  });

  test('a cancelled reading stops; a document dropped while it is read keeps nothing', async () => {
    dropAllText();
    let stop = false;
    const doc = fakeDoc(['a', 'b', 'c', 'd']);
    const cancelled = await readAll(engineSource(doc), 'd3', {
      onPage: (n) => (stop = n === 2),
      isCancelled: () => stop,
    });
    assert.equal(cancelled, null);
    // Page 3 was asked for ahead, before the cancel; nothing is asked after it.
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.deepEqual(doc.reads, [1, 2, 3]);
    assert.equal(keptTexts('d3').filter(Boolean).length, 2, 'what was read after the cancel is not kept');

    const other = fakeDoc(['x', 'y', 'z']);
    const reading = readAll(engineSource(other), 'd4', { onPage: (n) => n === 1 && dropText('d4') });
    assert.equal(await reading, null);
    assert.deepEqual(keptTexts('d4'), [], 'the removed document has no text kept');
  });

  test("a scanned page's recognised text stands for the engine's, and words published meanwhile are kept", async () => {
    dropAllText();
    const words = (text) => ({ text, starts: new Int32Array([0]), boxes: new Float32Array([0, 0, 10, 10]) });
    setRecognisedText((docId, num) => (num === 2 ? words('riconosciuto') : null));
    try {
      // Page 3's words are published while the reading is under way.
      const source = {
        numPages: 3,
        async *pages(nums) {
          for (const num of nums) {
            if (num === 2) keptTexts('d5')[2] = words('pubblicato');
            yield { num, text: words(`motore ${num}`) };
          }
        },
      };
      const texts = await readAll(source, 'd5');
      assert.deepEqual(
        texts.map((t) => t.text),
        ['motore 1', 'riconosciuto', 'pubblicato'],
      );
    } finally {
      setRecognisedText(() => null);
    }
  });
});

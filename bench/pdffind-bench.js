// Finding in PDFs and marking the board's passages, in the real application:
//  (a) find in a 500-page text PDF: time from typing to the full count, against the engine's
//      own floor in the same page (open the bytes, read every page's text content); then a
//      second search in the same document, its text kept;
//  (b) find across 20 PDFs of 100 pages: time to the complete list against the same floor
//      (each document opened and every page's text read);
//  (c) a page with 50 marks: the time to lay its marks out, per page (and to redraw them for a
//      change of the board that leaves them as they are); and the frames of scrolling
//      through the 500 pages, a page a frame, with marks on every page against marks off;
//  (d) memory of the kept text of 500 pages against the text's own size.
// PDFFIND_BENCH_PARTS picks some of them; all by default.
import { startApp } from '../tests/e2e/harness.js';
import { makePdf, proseLines } from '../tests/e2e/pdf.js';
import { median, p95 } from './boards.js';

const PAGES = 500;
const DOCS = 20;
const DOC_PAGES = 100;
const ROUNDS = Number(process.env.PDFFIND_BENCH_ROUNDS) || 3;
const PARTS = process.env.PDFFIND_BENCH_PARTS || 'abcd';
const ms = (x) => `${x.toFixed(1)} ms`;

const textPdf = (pages, label) =>
  makePdf({
    pages: Array.from({ length: pages }, (_, i) => ({
      size: [612, 792],
      lines: proseLines(`${label} ${i + 1}`, { count: 38 }),
    })),
  });

const big = textPdf(PAGES, 'Pagina');
const small = Array.from({ length: DOCS }, (_, d) => textPdf(DOC_PAGES, `Documento ${d + 1} pagina`));

const app = await startApp();
await app.driver.manage().setTimeouts({ script: 30 * 60 * 1000 });
try {
  const out = await app.run(
    async (bigBytes, smallBytes, rounds, parts, PAGES_IN_PAGE) => {
      const until = async (cond) => {
        while (!cond()) await new Promise((r) => setTimeout(r, 5));
      };
      await until(() => !document.getElementById('splash'));
      document.getElementById('home').hidden = true;
      document.getElementById('work').hidden = false;
      document.getElementById('pdf-placeholder').hidden = true;
      document.getElementById('pdf-scroll').hidden = false;
      (await import('/app/main/workarea.js')).applyRatio(0.5);
      const viewer = await import('/app/pdf/viewer.js');
      const find = await import('/app/pdf/find.js');
      const { loadDocument } = await import('/app/pdf/pdfjs.js');
      const blob = new Blob([bigBytes], { type: 'application/pdf' });
      const field = document.getElementById('pdf-find-field');
      const label = document.getElementById('pdf-find-count');
      const res = { a: { floor: [], full: [], second: [], count: '' }, b: { floor: [], full: [] }, c: {}, d: {} };

      // The moment the label shows a full count, seen as it is written rather than by polling: a
      // poll's timer waits behind whatever else the page has queued (drawing the page in view).
      const fullCount = () =>
        new Promise((resolve) => {
          const done = () => /^\d+ \/ \d+$/.test(label.textContent);
          const seen = new MutationObserver(() => {
            if (!done()) return;
            seen.disconnect();
            resolve(performance.now());
          });
          seen.observe(label, { childList: true, characterData: true, subtree: true });
        });

      // The floor: the engine alone reads every page's text content of a document.
      const floorRead = async (data) => {
        const doc = await loadDocument(new Blob([data], { type: 'application/pdf' }));
        for (let n = 1; n <= doc.numPages; n++) await (await doc.getPage(n)).getTextContent();
        await doc.destroy();
      };
      const warm = await loadDocument(blob);
      await (await warm.getPage(1)).getTextContent();
      await warm.destroy();

      if (parts.includes('a') || parts.includes('d')) {
        for (let i = 0; i < rounds; i++) {
          let t0 = performance.now();
          await floorRead(bigBytes);
          res.a.floor.push(performance.now() - t0);

          await viewer.openDoc({ id: `bench-${i}`, blob });
          find.dropAllText();
          field.value = '';
          field.dispatchEvent(new Event('input'));
          t0 = performance.now();
          let full = fullCount();
          field.value = 'riga 7';
          field.dispatchEvent(new Event('input'));
          res.a.full.push((await full) - t0);
          res.a.count = label.textContent;
          // Again in the same document: every page's text is kept.
          t0 = performance.now();
          full = fullCount();
          field.value = 'pagina 250 riga';
          field.dispatchEvent(new Event('input'));
          res.a.second.push((await full) - t0);
          if (i === rounds - 1 && parts.includes('d')) {
            // The kept text's memory, counted from what is held: the strings (two bytes a
            // character at most) and the typed arrays, against the text's own two bytes a character.
            const texts = find.keptTexts(`bench-${i}`);
            let own = 0;
            let kept = 0;
            for (const t of texts) {
              own += t.text.length * 2;
              kept += t.text.length * 2 + t.starts.byteLength + t.boxes.byteLength + 64;
            }
            res.d = { own, kept, ratio: kept / own };
          }
          await viewer.closeDoc();
        }
      }

      if (parts.includes('b')) {
        const { documents } = await import('/app/store.js');
        // The documents are given to the search as the store would give them.
        const records = smallBytes.map((data, d) => ({
          id: `bench-doc-${d}`,
          name: `Documento ${d + 1}`,
          addedAt: d,
          blob: new Blob([data], { type: 'application/pdf' }),
        }));
        const { state } = await import('/app/main/state.js');
        const saved = { list: documents.listByProject, get: documents.get, current: state.current };
        documents.listByProject = async () => records;
        documents.get = async (id) => records.find((r) => r.id === id) ?? null;
        state.current = { id: 'bench-project' };
        const all = await import('/app/main/pdfall.js');
        const summary = document.getElementById('pdf-results-count');
        try {
          for (let i = 0; i < rounds; i++) {
            let t0 = performance.now();
            for (const data of smallBytes) await floorRead(data);
            res.b.floor.push(performance.now() - t0);
            find.dropAllText();
            field.value = 'riga 7';
            t0 = performance.now();
            await all.searchAllPdfs();
            res.b.full.push(performance.now() - t0);
            res.b.summary = summary.textContent;
            all.closeResults();
          }
        } finally {
          documents.listByProject = saved.list;
          documents.get = saved.get;
          state.current = saved.current;
        }
      }

      if (parts.includes('c')) {
        // One page with 50 passages on the board: the marks' layer laid out, and the frame it costs.
        const nodeView = await import('/app/canvas/node.js');
        const coverage = await import('/app/main/coverage.js');
        await viewer.openDoc({ id: 'bench-marks', blob });
        const nodes = Array.from({ length: 50 }, (_, k) => ({
          id: `m${k}`,
          text: `Passaggio ${k}`,
          x: k * 10,
          y: 0,
          w: 200,
          h: 60,
          source: { docId: 'bench-marks', page: 1, text: 'x', rects: [{ x: 56, y: 60 + k * 14, w: 400, h: 12 }] },
        }));
        nodeView.addNodes(nodes);
        const { state } = await import('/app/main/state.js');
        const savedCurrent = state.current;
        state.current = { id: 'bench-project' };
        const times = [];
        const unchanged = [];
        // The layout the marks cost is part of their time. The clock counts whole milliseconds:
        // ten pages are timed together.
        const laidOut = () => document.documentElement.offsetHeight;
        const tenPages = (change) => {
          laidOut();
          const t0 = performance.now();
          for (let i = 0; i < 10; i++) {
            change(i);
            coverage.applyCoverage();
            laidOut();
          }
          return (performance.now() - t0) / 10;
        };
        try {
          for (let i = 0; i < 5; i++) {
            // Every passage moved by a point: all 50 marks are laid out again.
            times.push(tenPages((j) => nodes.forEach((n, k) => (n.source.rects[0].y = 60 + k * 14 + (j % 2)))));
            // A change of the board that leaves the page's marks as they are.
            unchanged.push(tenPages(() => {}));
          }
          res.c.marks = document.querySelectorAll('.pdf-page[data-page="1"] .pdf-mark').length;
        } finally {
          state.current = savedCurrent;
        }
        res.c.unchanged = unchanged;
        res.c.per = times;
        await viewer.closeDoc();

        // Scrolling the whole document, a page a frame, with two passages on every page marked
        // and with the marks off; sweeps alternate so that a busier moment of the machine
        // falls on both.
        await viewer.openDoc({ id: 'bench-scroll', blob });
        nodeView.clearNodes();
        nodeView.addNodes(
          Array.from({ length: PAGES_IN_PAGE * 2 }, (_, k) => ({
            id: `s${k}`,
            text: `Passaggio ${k}`,
            x: (k % 40) * 220,
            y: Math.floor(k / 40) * 80 + 400,
            w: 200,
            h: 60,
            source: {
              docId: 'bench-scroll',
              page: (k >> 1) + 1,
              text: 'x',
              rects: [{ x: 56, y: 100 + (k % 2) * 300, w: 400, h: 12 }],
            },
          })),
        );
        state.current = { id: 'bench-project' };
        const scroll = document.getElementById('pdf-scroll');
        const sweep = async () => {
          scroll.scrollTop = 0;
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const gaps = [];
          let last = performance.now();
          while (scroll.scrollTop + scroll.clientHeight < scroll.scrollHeight - 1) {
            scroll.scrollTop += 792;
            const now = await new Promise((r) => requestAnimationFrame(r));
            gaps.push(now - last);
            last = now;
          }
          return gaps;
        };
        res.c.off = [];
        res.c.on = [];
        try {
          for (let i = 0; i < 2; i++) {
            for (const on of [false, true]) {
              localStorage.setItem('tramelot.coverage', on ? '1' : '0');
              coverage.applyCoverage();
              res.c.shown = Math.max(res.c.shown ?? 0, document.querySelectorAll('.pdf-mark').length);
              (on ? res.c.on : res.c.off).push(...(await sweep()));
            }
          }
        } finally {
          localStorage.removeItem('tramelot.coverage');
          state.current = savedCurrent;
        }
        nodeView.clearNodes();
        await viewer.closeDoc();
      }
      return res;
    },
    big,
    small,
    ROUNDS,
    PARTS,
    PAGES,
  );

  if (PARTS.includes('a')) {
    const floor = median(out.a.floor);
    const full = median(out.a.full);
    console.log(`Find in the PDF, ${PAGES} pages of text (${(big.length / 1e6).toFixed(1)} MB), medians of ${ROUNDS}`);
    console.log(
      `  (a) full count ${ms(full)} (${out.a.count}); engine floor (every page's text content) ${ms(floor)}; ratio ${(full / floor).toFixed(2)}×`,
    );
    console.log(`      second search, text kept: ${ms(median(out.a.second))} (aim ≤ 50 ms)`);
  }
  if (PARTS.includes('b')) {
    const floor = median(out.b.floor);
    const full = median(out.b.full);
    console.log(
      `  (b) across ${DOCS} PDFs of ${DOC_PAGES} pages: complete list ${ms(full)} (${out.b.summary}); floor ${ms(floor)}; ratio ${(full / floor).toFixed(2)}×`,
    );
  }
  if (PARTS.includes('c')) {
    console.log(
      `  (c) ${out.c.marks} marks on a page laid out in ${ms(median(out.c.per))} (aim ≤ 2 ms); redrawn for a board change that leaves them as they are: ${ms(median(out.c.unchanged))}`,
    );
    const on = p95(out.c.on);
    const off = p95(out.c.off);
    console.log(
      `      scrolling ${PAGES} pages a page a frame: frame p95 ${ms(on)} with ${out.c.shown} marks, ${ms(off)} without; ratio ${(on / off).toFixed(2)}× (aim ≤ 1.1×; ${out.c.on.length} and ${out.c.off.length} frames)`,
    );
  }
  if (PARTS.includes('d')) {
    console.log(
      `  (d) kept text of ${PAGES} pages: ${(out.d.kept / 1e6).toFixed(2)} MB against ${(out.d.own / 1e6).toFixed(2)} MB of text; ratio ${out.d.ratio.toFixed(2)}×`,
    );
  }
} finally {
  await app.close();
}

// The PDF pane in the real application, on a 500-page text PDF made here:
//  (a) opening it: time until every page's placeholder is laid out, and until page 1 is drawn,
//      against the engine's own floor in the same page (open the bytes, take page 1, draw it at
//      the same scale into a bitmap of the same kind);
//  (b) scrolling through all 500 pages at a steady pace: frame intervals, and the bitmaps and
//      text layers alive at each frame against the pages visible then (at most visible + 2),
//      with the web process's memory before and after.
import { descendants, processName, startApp } from '../tests/e2e/harness.js';
import { makePdf, proseLines } from '../tests/e2e/pdf.js';
import fs from 'node:fs';

const PAGES = Number(process.env.PDF_BENCH_PAGES) || 500;
const ROUNDS = Number(process.env.PDF_BENCH_ROUNDS) || 5;
const SPEED = 5000; // px per second: about six pages a second at 100 %, whatever the frame rate

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const ms = (x) => `${x.toFixed(1)} ms`;

/** Resident memory of the app's web processes, in MB. */
function webMemory(app) {
  let kb = 0;
  for (const pid of descendants(app.pid)) {
    if (processName(pid) !== 'WebKitWebProces') continue;
    const m = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
    if (m) kb += Number(m[1]);
  }
  return kb / 1024;
}

const pdf = makePdf({
  pages: Array.from({ length: PAGES }, (_, i) => ({
    size: [612, 792],
    lines: proseLines(`Pagina ${i + 1}`, { count: 38 }),
  })),
});

const app = await startApp();
await app.driver.manage().setTimeouts({ script: 15 * 60 * 1000 });
try {
  // The work screen, with its pane, as the controller shows it: panes sized, engine warm.
  await app.run(async () => {
    const until = async (cond) => {
      while (!cond()) await new Promise((r) => setTimeout(r, 20));
    };
    await until(() => !document.getElementById('splash'));
    document.getElementById('home').hidden = true;
    document.getElementById('work').hidden = false;
    document.getElementById('pdf-placeholder').hidden = true;
    document.getElementById('pdf-scroll').hidden = false;
    const { applyRatio } = await import('/app/main/workarea.js');
    applyRatio(0.5);
  });

  const a = await app.run(
    async (bytes, rounds) => {
      const viewer = await import('/app/pdf/viewer.js');
      const { loadDocument } = await import('/app/pdf/pdfjs.js');
      const scroll = document.getElementById('pdf-scroll');
      const blob = new Blob([bytes], { type: 'application/pdf' });
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const drawn = async () => {
        const first = () => scroll.querySelector('.pdf-page[data-page="1"]');
        while (!first()?.classList.contains('drawn')) await new Promise((r) => setTimeout(r, 1));
      };
      // Warm the engine and the standard font once, so neither side pays the first load.
      const warm = await loadDocument(blob);
      await warm.destroy();

      const out = { layout: [], first: [], floor: [], scrollHeight: 0 };
      for (let i = 0; i < rounds; i++) {
        // The floor: the engine alone, page 1 at the viewer's scale and device ratio.
        const f0 = performance.now();
        const doc = await loadDocument(blob);
        const page = await doc.getPage(1);
        const viewport = page.getViewport({ scale: viewer.zoom() * Math.min(2, window.devicePixelRatio || 1) });
        const canvas = document.createElement('canvas');
        canvas.width = Math.round(viewport.width);
        canvas.height = Math.round(viewport.height);
        await page.render({ canvasContext: canvas.getContext('2d', { alpha: false }), viewport }).promise;
        out.floor.push(performance.now() - f0);
        canvas.width = canvas.height = 0;
        await doc.destroy();

        const t0 = performance.now();
        await viewer.openDoc({ id: `bench-${i}`, blob });
        out.layout.push(performance.now() - t0);
        out.scrollHeight = scroll.scrollHeight;
        await drawn();
        out.first.push(performance.now() - t0);
        await frame();
        await viewer.closeDoc();
      }
      return out;
    },
    pdf,
    ROUNDS,
  );

  const layout = median(a.layout);
  const first = median(a.first);
  const floor = median(a.floor);
  console.log(`PDF pane, ${PAGES}-page text PDF (${(pdf.length / 1e6).toFixed(1)} MB), medians of ${ROUNDS}`);
  console.log(
    `  (a) all ${PAGES} placeholders laid out: ${ms(layout)} (scroll height ${a.scrollHeight} px from the start)`,
  );
  console.log(
    `      first page drawn: ${ms(first)}; engine floor (open, page 1, draw): ${ms(floor)}; ratio ${(first / floor).toFixed(2)}×`,
  );

  if (process.env.PDF_BENCH_PARTS !== 'a') await scrollThrough();
} finally {
  await app.close();
}

async function scrollThrough() {
  const memBefore = webMemory(app);
  const b = await app.run(
    async (bytes, step) => {
      const viewer = await import('/app/pdf/viewer.js');
      const { visibleRange } = await import('/app/pdf/space.js');
      const scroll = document.getElementById('pdf-scroll');
      await viewer.openDoc({ id: 'bench-scroll', blob: new Blob([bytes], { type: 'application/pdf' }) });
      const pages = [...scroll.querySelectorAll('.pdf-page')].map((p) => ({
        top: p.offsetTop,
        height: p.offsetHeight,
      }));
      const intervals = [];
      let worst = 0;
      let worstText = 0;
      let maxBitmaps = 0;
      const start = performance.now();
      let last = start;
      const end = scroll.scrollHeight - scroll.clientHeight;
      while (scroll.scrollTop < end) {
        // A steady speed: the position follows the clock, not the number of frames.
        scroll.scrollTop = Math.min(end, ((performance.now() - start) / 1000) * step);
        await new Promise((r) => requestAnimationFrame(r));
        const now = performance.now();
        intervals.push(now - last);
        last = now;
        const { first, last: lastVisible } = visibleRange(pages, scroll.scrollTop, scroll.clientHeight);
        const visible = lastVisible - first + 1;
        const live = viewer.liveCounts();
        worst = Math.max(worst, live.bitmaps - visible);
        worstText = Math.max(worstText, live.textLayers - visible);
        maxBitmaps = Math.max(maxBitmaps, live.bitmaps);
      }
      return { frames: intervals.length, intervals, worst, worstText, maxBitmaps, live: viewer.liveCounts() };
    },
    pdf,
    SPEED,
  );
  const memAfter = webMemory(app);
  await app.run(async () => (await import('/app/pdf/viewer.js')).closeDoc());

  console.log(
    `  (b) scroll through at ${SPEED} px/s: ${b.frames} frames, interval median ${ms(median(b.intervals))}, 95th ${ms(pct(b.intervals, 0.95))}`,
  );
  console.log(
    `      live bitmaps at most visible + ${b.worst}, text layers at most visible + ${b.worstText} (${b.maxBitmaps} bitmaps at most; ${b.live.bitmaps} at the end)`,
  );
  console.log(`      web process memory ${memBefore.toFixed(0)} MB before, ${memAfter.toFixed(0)} MB after`);
}

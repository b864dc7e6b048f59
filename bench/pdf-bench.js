// The PDF pane in the real application, on a 500-page text PDF made here:
//  (a) opening it: time until every page's placeholder is laid out, and until page 1 is drawn,
//      against the engine's own floor in the same page (open the bytes, take page 1, draw it at
//      the same scale into a bitmap of the same kind);
//  (b) scrolling through all 500 pages at a steady pace: frame intervals, and the bitmaps and
//      text layers alive at each frame against the pages visible then (at most visible + 2),
//      with the web process's memory before opening, once open, after the scroll and after a
//      few seconds at rest;
//  (c) importing a 50 MB PDF of scanned-looking pages: time from choosing it in the picker to
//      its row in the rail, against reading the same file and writing it through the bridge;
//  (d) dragging a passage over a board of 1,000 nodes, one pointer move a frame: script time per
//      step (the move's handler and the work it leaves for the frame: the ghost, the board hit
//      test, the dwell), against moving a plain fixed box in a frame;
//  (e) a PDF of 100,000 small pages: time from opening to page 1 drawn, and from the End key's
//      scroll to the last page drawn, against (a)'s 500-page figures in the same run.
// PDF_BENCH_PARTS picks some of them (for instance "cd"); all five by default.
import { descendants, processName, startApp, tempDir, waitUntil } from '../tests/e2e/harness.js';
import { makePdf, manyPagesPdf, proseLines } from '../tests/e2e/pdf.js';
import fs from 'node:fs';
import path from 'node:path';
import { median, p95, projectFile, textNode, uuid, writeProjects } from './boards.js';

const PAGES = Number(process.env.PDF_BENCH_PAGES) || 500;
const ROUNDS = Number(process.env.PDF_BENCH_ROUNDS) || 5;
const SPEED = 5000; // px per second: about six pages a second at 100 %, whatever the frame rate
const PARTS = process.env.PDF_BENCH_PARTS || 'abcde';
const MANY = Number(process.env.PDF_BENCH_MANY) || 100000;
const IMPORT_MB = Number(process.env.PDF_BENCH_IMPORT_MB) || 50;
const BOARD_NODES = 1000;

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

const app = /[abe]/.test(PARTS) ? await startApp() : null;
await app?.driver.manage().setTimeouts({ script: 15 * 60 * 1000 });
if (app)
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
    if (/[ab]/.test(PARTS)) await openAndScroll();
    if (PARTS.includes('e')) await manyPages();
  } finally {
    await app.close();
  }

if (/[cd]/.test(PARTS)) await importAndDrag();

async function openAndScroll() {
  const a = await app.run(
    async (bytes, rounds, count) => {
      const viewer = await import('/app/pdf/viewer.js');
      const { loadDocument } = await import('/app/pdf/pdfjs.js');
      const scroll = document.getElementById('pdf-scroll');
      const blob = new Blob([bytes], { type: 'application/pdf' });
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      // Warm the engine and the standard font once, so neither side pays the first load.
      const warm = await loadDocument(blob);
      await warm.destroy();

      const out = { layout: [], first: [], sized: [], floor: [], scrollHeight: 0, scrollHeightAfter: 0 };
      for (let i = 0; i < rounds; i++) {
        // The floor: the engine alone, page 1 at the viewer's scale and device ratio.
        const f0 = performance.now();
        const doc = await loadDocument(blob);
        const page = await doc.getPage(1);
        const viewport = page.getViewport({ scale: viewer.zoom() * Math.min(2, window.devicePixelRatio || 1) });
        const canvas = document.createElement('canvas');
        canvas.width = Math.round(viewport.width);
        canvas.height = Math.round(viewport.height);
        await page.render({
          canvasContext: canvas.getContext('2d', { alpha: false, willReadFrequently: true }),
          viewport,
        }).promise;
        out.floor.push(performance.now() - f0);
        canvas.width = canvas.height = 0;
        await doc.destroy();

        const t0 = performance.now();
        // Page 1 may be drawn before the open settles (every page's place known) or after it.
        let laidOut = 0;
        let drawn = 0;
        const opened = viewer.openDoc({ id: `bench-${i}`, blob }).then(() => {
          laidOut = performance.now() - t0;
          out.scrollHeight = scroll.scrollHeight;
        });
        while (!laidOut || !drawn) {
          await new Promise((r) => setTimeout(r, 1));
          if (!drawn && viewer.pageElement(1)?.classList.contains('drawn')) drawn = performance.now() - t0;
        }
        out.layout.push(laidOut);
        out.first.push(drawn);
        await opened;
        out.sized.push(performance.now() - t0);
        out.scrollHeightAfter = scroll.scrollHeight;
        await frame();
        await viewer.closeDoc();
      }
      return out;
    },
    pdf,
    ROUNDS,
    PAGES,
  );

  const layout = median(a.layout);
  const first = median(a.first);
  const floor = median(a.floor);
  console.log(`PDF pane, ${PAGES}-page text PDF (${(pdf.length / 1e6).toFixed(1)} MB), medians of ${ROUNDS}`);
  console.log(
    `  (a) all ${PAGES} placeholders laid out: ${ms(layout)}; every page's true size known: ${ms(median(a.sized))}` +
      ` (scroll height ${a.scrollHeight} px once laid out, ${a.scrollHeightAfter} px at the end)`,
  );
  console.log(
    `      first page drawn: ${ms(first)}; engine floor (open, page 1, draw): ${ms(floor)}; ratio ${(first / floor).toFixed(2)}×` +
      ` (median of each round's own ratio ${median(a.first.map((x, i) => x / a.floor[i])).toFixed(2)}×)`,
  );

  if (PARTS.includes('b')) await scrollThrough();
}

async function scrollThrough() {
  const memBefore = webMemory(app);
  await app.run(async (bytes) => {
    const viewer = await import('/app/pdf/viewer.js');
    await viewer.openDoc({ id: 'bench-scroll', blob: new Blob([bytes], { type: 'application/pdf' }) });
    await new Promise((r) => setTimeout(r, 1000));
  }, pdf);
  // The open document, its first pages drawn: what the scroll adds is counted from here.
  const memOpen = webMemory(app);
  const b = await app.run(async (step) => {
    const viewer = await import('/app/pdf/viewer.js');
    const scroll = document.getElementById('pdf-scroll');
    // The pages in view, from the first one down to the last whose top is inside the pane.
    const visibleRange = () => {
      const first = viewer.firstVisiblePage();
      const bottom = scroll.getBoundingClientRect().bottom;
      let last = first;
      while (viewer.pageElement(last + 1)?.getBoundingClientRect().top <= bottom) last++;
      return { first, last };
    };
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
      const { first, last: lastVisible } = visibleRange();
      const visible = lastVisible - first + 1;
      const live = viewer.liveCounts();
      worst = Math.max(worst, live.bitmaps - visible);
      worstText = Math.max(worstText, live.textLayers - visible);
      maxBitmaps = Math.max(maxBitmaps, live.bitmaps);
    }
    const live = viewer.liveCounts();
    // Once the scroll stops, the pages in view are drawn: the time until they are (10 s at most).
    const stopped = performance.now();
    const { first, last: lastVisible } = visibleRange();
    const inView = () => Array.from({ length: lastVisible - first + 1 }, (_, i) => viewer.pageElement(first + i));
    while (!inView().every((el) => el.classList.contains('drawn')) && performance.now() - stopped < 10000) {
      await new Promise((r) => requestAnimationFrame(r));
    }
    const settled = performance.now() - stopped;
    const elements = scroll.querySelectorAll('.pdf-page').length;
    return { frames: intervals.length, intervals, worst, worstText, maxBitmaps, live, settled, elements };
  }, SPEED);
  const memAfter = webMemory(app);
  // The view left where the scroll stopped for a few seconds, as a reader would.
  await new Promise((r) => setTimeout(r, 3000));
  const memRested = webMemory(app);
  await app.run(async () => (await import('/app/pdf/viewer.js')).closeDoc());

  console.log(
    `  (b) scroll through at ${SPEED} px/s: ${b.frames} frames, interval median ${ms(median(b.intervals))}, 95th ${ms(p95(b.intervals))}`,
  );
  console.log(
    `      live bitmaps at most visible + ${b.worst}, text layers at most visible + ${b.worstText} (${b.maxBitmaps} bitmaps at most; ${b.live.bitmaps} at the end)`,
  );
  console.log(
    `      the pages in view drawn ${ms(b.settled)} after the scroll stops; ${b.elements} page elements in the pane`,
  );
  console.log(
    `      web process memory ${memBefore.toFixed(0)} MB before opening, ${memOpen.toFixed(0)} MB open,` +
      ` ${memAfter.toFixed(0)} MB after the scroll (+${(memAfter - memOpen).toFixed(0)} MB),` +
      ` ${memRested.toFixed(0)} MB after 3 s at rest (+${(memRested - memOpen).toFixed(0)} MB)`,
  );
}

/**
 * (e) One round on a document too long for a column of its true height: opened, page 1 drawn;
 * then the End key's scroll (the pane's end), the last page drawn. One round: before the pages
 * were laid out as the view needs them, a round took minutes.
 */
async function manyPages() {
  const bytes = manyPagesPdf(MANY);
  const e = await app.run(
    async (bytes, count) => {
      const viewer = await import('/app/pdf/viewer.js');
      const scroll = document.getElementById('pdf-scroll');
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const drawn = (n) => viewer.pageElement(n)?.classList.contains('drawn');
      // Each wait gives up after LIMIT_MS, reported as such.
      const LIMIT_MS = 6 * 60 * 1000;
      const until = async (cond, from) => {
        while (!(await cond())) {
          if (performance.now() - from > LIMIT_MS) return Infinity;
          await frame();
        }
        return performance.now() - from;
      };
      const t0 = performance.now();
      let settled = 0;
      const opened = viewer
        .openDoc({ id: 'bench-many', blob: new Blob([bytes], { type: 'application/pdf' }) })
        .then(() => (settled = performance.now() - t0));
      const first = await until(() => drawn(1), t0);
      await until(() => settled > 0, t0);
      const t1 = performance.now();
      scroll.scrollTop = scroll.scrollHeight;
      const end = await until(() => drawn(count), t1);
      await opened;
      const out = {
        first,
        settled,
        end,
        elements: scroll.querySelectorAll('.pdf-page').length,
        height: scroll.scrollHeight,
      };
      await viewer.closeDoc();
      return out;
    },
    bytes,
    MANY,
  );
  console.log(`PDF pane, ${MANY}-page PDF (${(bytes.length / 1e6).toFixed(1)} MB), one round`);
  console.log(
    `  (e) page 1 drawn ${ms(e.first)} after opening (open settled at ${ms(e.settled)}); the last page drawn` +
      ` ${ms(e.end)} after scrolling to the end; ${e.elements} page elements, scroll height ${e.height} px`,
  );
}

/** A project file with a board of n nodes on a grid, and no documents. */
function boardProject(n) {
  const id = uuid(0xb0a4d);
  const cols = Math.ceil(Math.sqrt(n));
  const nodes = Array.from({ length: n }, (_, i) =>
    textNode(
      id,
      uuid(i + 1),
      (i % cols) * 260,
      Math.floor(i / cols) * 140,
      `Nota ${i + 1}: la cellula e la sua membrana`,
    ),
  );
  return projectFile({ id, name: 'Banco', viewport: { panX: 20, panY: 20, zoom: 0.5 }, splitRatio: 0.4, nodes });
}

async function importAndDrag() {
  const root = tempDir('tramelot-bench-pdf-');
  const inbox = tempDir('tramelot-bench-pdf-files-');
  const data = boardProject(BOARD_NODES);
  writeProjects(root, [data]);
  // Pages of random pixels, stored uncompressed: the file is as large as asked and every byte of
  // it belongs to a page, as in a scanned book.
  const side = 820; // 2 MB of pixels a page
  const big = path.join(inbox, 'Scansione.pdf');
  fs.writeFileSync(
    big,
    makePdf({
      pages: Array.from({ length: Math.round((IMPORT_MB * 1e6) / (side * side * 3)) }, (_, i) => ({
        size: [612, 792],
        lines: [{ x: 56, y: 72, text: `Pagina ${i + 1}` }],
        image: { width: side, height: side },
      })),
    }),
  );
  const text = path.join(inbox, 'Dispensa.pdf');
  fs.writeFileSync(text, makePdf({ pages: [{ size: [612, 792], lines: proseLines('Capitolo', { count: 20 }) }] }));
  const size = fs.statSync(big).size;

  const app2 = await startApp();
  await app2.driver.manage().setTimeouts({ script: 10 * 60 * 1000 });
  try {
    await waitUntil(() => app2.exec(() => !document.getElementById('splash')), { timeout: 20000 });
    await app2.run(
      async (dir, id) => {
        localStorage.setItem('tramelot.projectsDir', dir);
        const store = await import('/app/store.js');
        await store.projects.list();
        await (await import('/app/main/screens.js')).openProject(id);
        // Every choice in the picker, timed from the moment it is made to its row in the rail.
        window.__imports = [];
        document.getElementById('pdf-input').addEventListener(
          'change',
          (e) => {
            const chosen = performance.now();
            const files = [...e.target.files];
            const list = document.getElementById('doc-list');
            const rows = list.children.length;
            const seen = new MutationObserver(() => {
              if (list.children.length <= rows) return;
              seen.disconnect();
              window.__imports.push({ ms: performance.now() - chosen, file: files[0] });
            });
            seen.observe(list, { childList: true });
          },
          { capture: true },
        );
      },
      root,
      data.project.id,
    );

    if (PARTS.includes('c')) {
      const rounds = 3;
      for (let i = 0; i < rounds; i++) {
        await app2.driver.findElement({ css: '#pdf-input' }).sendKeys(big);
        await waitUntil(() => app2.exec((n) => window.__imports.length > n, i), { timeout: 5 * 60 * 1000 });
        await new Promise((r) => setTimeout(r, 1000)); // its toast and the project's save
      }
      const c = await app2.run(async (count) => {
        const fsapi = await import('/app/fsapi.js');
        const file = window.__imports[0].file;
        const slug = await fsapi.createProject('Banco scrittura');
        const out = { read: [], write: [], back: [] };
        for (let i = 0; i < count; i++) {
          let t0 = performance.now();
          const bytes = new Uint8Array(await file.arrayBuffer());
          out.read.push(performance.now() - t0);
          t0 = performance.now();
          const name = await fsapi.writePdf(slug, `Copia ${i}`, bytes);
          out.write.push(performance.now() - t0);
          t0 = performance.now();
          await fsapi.readPdfBlob(slug, name);
          out.back.push(performance.now() - t0);
        }
        await fsapi.deleteProject(slug);
        return { imports: window.__imports.map((x) => x.ms), ...out };
      }, rounds);
      const imp = median(c.imports);
      const floor = median(c.read) + median(c.write);
      console.log(`\nImport and drag, in a project (medians of ${rounds})`);
      console.log(
        `  (c) importing a ${(size / 1e6).toFixed(1)} MB PDF: ${ms(imp)} from the choice to its row in the rail;` +
          ` reading the file ${ms(median(c.read))} + writing it through the bridge ${ms(median(c.write))} = ${ms(floor)};` +
          ` ratio ${(imp / floor).toFixed(2)}× (reading it back through the bridge: ${ms(median(c.back))})`,
      );
    }

    if (PARTS.includes('d')) {
      await app2.driver.findElement({ css: '#pdf-input' }).sendKeys(text);
      await waitUntil(
        () =>
          app2.exec(() =>
            [...document.querySelectorAll('#doc-list .doc-name')].some((n) => n.textContent === 'Dispensa'),
          ),
        { timeout: 60000 },
      );
      const d = await app2.run(async (steps) => {
        const item = [...document.querySelectorAll('#doc-list .doc-item')].find(
          (li) => li.querySelector('.doc-name').textContent === 'Dispensa',
        );
        item.click();
        const span = async () => {
          for (;;) {
            const s = document.querySelector('.pdf-page[data-page="1"] .pdf-text span');
            if (s) return s;
            await new Promise((r) => setTimeout(r, 20));
          }
        };
        const run = await span();
        // The run selected as a user would have, then pressed and dragged to the board.
        const range = document.createRange();
        range.selectNodeContents(run);
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(range);
        const box = run.getBoundingClientRect();
        const board = document.getElementById('board').getBoundingClientRect();
        const nodes = (await import('/app/canvas/node.js')).allRecords().length;
        const at = (type, x, y, buttons = 1) =>
          new PointerEvent(type, {
            bubbles: true,
            cancelable: true,
            composed: true,
            pointerId: 1,
            pointerType: 'mouse',
            isPrimary: true,
            button: 0,
            buttons,
            clientX: x,
            clientY: y,
          });
        const x0 = box.left + box.width / 2;
        const y0 = box.top + box.height / 2;
        run.dispatchEvent(at('pointerdown', x0, y0));
        const script = [];
        const total = [];
        let overNode = 0;
        // One move a frame, the pace of a pointer that reports as often as the screen draws. A
        // step's script is its handler plus whatever it left for the frame: the frame's callbacks
        // run in the order they were asked for, so two more bracket the ones the move asked for.
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        await frame();
        for (let k = 1; k <= steps; k++) {
          // From the passage across the board and over its nodes, 9 px a step.
          const x = x0 + ((board.right - 20 - x0) * k) / steps;
          const y = board.top + 20 + ((board.height - 40) * ((k * 7) % steps)) / steps;
          let f0 = 0;
          requestAnimationFrame(() => (f0 = performance.now()));
          const t0 = performance.now();
          window.dispatchEvent(at('pointermove', x, y));
          const t1 = performance.now();
          const [f1, f2] = await new Promise((r) =>
            requestAnimationFrame(() => {
              const f1 = performance.now();
              void document.body.offsetHeight; // the step's style and layout
              r([f1, performance.now()]);
            }),
          );
          script.push(t1 - t0 + (f1 - f0));
          total.push(t1 - t0 + (f2 - f0));
          if (document.elementFromPoint(x, y)?.closest('.node')) overNode++;
        }
        const ghost = document.querySelector('.drag-ghost') !== null;
        // Released back over the PDF pane: nothing is made.
        window.dispatchEvent(at('pointerup', x0, y0, 0));
        // The floor: a plain fixed box moved the same way, by left/top as the ghost is (a new
        // transform costs more here).
        const plain = document.createElement('div');
        plain.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:40px;pointer-events:none';
        document.body.append(plain);
        const floor = [];
        for (let k = 1; k <= steps; k++) {
          await frame();
          const t0 = performance.now();
          plain.style.left = `${k * 9}px`;
          plain.style.top = `${k * 3}px`;
          void document.body.offsetHeight;
          floor.push(performance.now() - t0);
        }
        plain.remove();
        // The clock here ticks in whole milliseconds: the mean of many steps says more than a median.
        const med = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
        const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
        return {
          nodes,
          ghost,
          overNode,
          script: med(script),
          scriptP95: p95(script),
          total: med(total),
          floor: med(floor),
        };
      }, 200);
      console.log(
        `  (d) dragging a passage over ${d.nodes} nodes (ghost shown: ${d.ghost}, ${d.overNode} of 200 steps over a node):` +
          ` script ${ms(d.script)} a step on average (95th ${ms(d.scriptP95)}), with style and layout ${ms(d.total)};` +
          ` a plain box moved: ${ms(d.floor)}`,
      );
    }
  } finally {
    await app2.close();
    for (const dir of [root, inbox]) fs.rmSync(dir, { recursive: true, force: true });
  }
}

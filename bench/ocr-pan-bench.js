// Recognising a scanned PDF in the background while the board is panned, in the real
// application: a board of 1,000 nodes and a PDF of 10 A4 pages that are pictures of prose
// (drawn here, 150 dpi, grey). The same pan sweep of the board is timed at rest and while the
// pages are being recognised; figures are frame intervals (median / p95) and their ratio, and the
// pages recognised per minute as the page sees them. Nothing passes or fails on a time.
import fs from 'node:fs';
import path from 'node:path';
import { waitUntil } from '../tests/e2e/harness.js';
import { makePdf } from '../tests/e2e/pdf.js';
import { board, median, ms, openInPage, p95, startBench, stopBench, writeProjects } from './boards.js';

const PAGES = Number(process.env.OCR_BENCH_PAGES) || 10;
const FRAMES = 240;
const SWEEPS = 3;
/** A4 at 150 dpi. */
const A4 = [595, 842];
const DPI = 150;

const FRAMES_PAGE = `
  window.__frames = (n, step) => new Promise((resolve) => {
    const times = [];
    let i = 0;
    const tick = (t) => {
      times.push(t);
      if (i++ < n) { step(i); requestAnimationFrame(tick); }
      else resolve(times.slice(1).map((t, k) => t - times[k]));
    };
    requestAnimationFrame(tick);
  });`;

const PROSE =
  'La cellula è la più piccola unità della vita: ogni organismo ne contiene almeno una. Il mitocondrio ' +
  'produce energia per tutta la cellula, mentre le proteine sono sintetizzate dai ribosomi nel citoplasma. ' +
  'Nel nucleo si trova il materiale genetico, organizzato in cromosomi che si duplicano prima della divisione.';

/** In the page: A4 pages of prose, as grey pixels. */
function drawPages(count, w, h, prose) {
  const out = [];
  for (let p = 0; p < count; p++) {
    const canvas = new OffscreenCanvas(w, h);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = '#000';
    ctx.font = '22px serif';
    const words = `Pagina ${p + 1}. ${prose} ${prose} ${prose} ${prose}`.split(' ');
    let line = '';
    let y = 120;
    for (const word of words) {
      const next = line ? `${line} ${word}` : word;
      if (ctx.measureText(next).width > w - 200) {
        ctx.fillText(line, 100, y);
        y += 34;
        line = word;
        if (y > h - 120) break;
      } else line = next;
    }
    if (line && y <= h - 120) ctx.fillText(line, 100, y);
    const rgba = ctx.getImageData(0, 0, w, h).data;
    const grey = new Uint8Array(w * h);
    for (let i = 0; i < grey.length; i++) grey[i] = rgba[i * 4];
    out.push(grey);
  }
  return out;
}

const { app, root } = await startBench('ocr', { page: FRAMES_PAGE });
try {
  const data = board(1000, 1500, 7);
  const width = Math.round((A4[0] / 72) * DPI);
  const height = Math.round((A4[1] / 72) * DPI);
  const greys = await app.run(drawPages.toString(), PAGES, width, height, PROSE);
  const pdf = makePdf({
    pages: greys.map((grey) => ({ size: A4, lines: [], image: { width, height, grey: Buffer.from(grey) } })),
  });
  const docId = '00000000-0000-4000-8000-00000000d0c0';
  data.documents = [
    { id: docId, projectId: data.project.id, name: 'Scansione', file: 'Scansione.pdf', pageCount: PAGES, addedAt: 1 },
  ];
  writeProjects(root, [data]);
  fs.writeFileSync(path.join(root, data.project.name, 'pdf', 'Scansione.pdf'), pdf);
  await openInPage(app, data.project.id);
  await waitUntil(() => app.exec(() => !document.getElementById('pdf-scan-bar').hidden), {
    timeout: 30000,
    message: 'the scanned PDF found',
  });

  const sweep = () =>
    app.run(async (frames) => {
      const vp = await window.__mod('canvas/board.js');
      const base = vp.getViewport();
      const times = await window.__frames(frames, (i) =>
        vp.setViewport({ panX: base.panX - (i % 120) * 6, panY: base.panY - (i % 120) * 3 }),
      );
      vp.setViewport(base);
      await window.__frame();
      return times;
    }, FRAMES);
  const progressNow = () =>
    app.exec(() => {
      const m = /(\d+)\/(\d+)/.exec(document.querySelector('.doc-ocr-progress')?.textContent ?? '');
      return m ? Number(m[1]) : null;
    });

  const rest = [];
  for (let i = 0; i < SWEEPS; i++) rest.push(...(await sweep()));

  const started = Date.now();
  await app.exec(() => document.getElementById('pdf-scan-start').click());
  // The first page image is on its way before the sweeps begin.
  await waitUntil(async () => (await progressNow()) !== null, { message: 'the recognition to start' });
  await new Promise((r) => setTimeout(r, 1500));
  const busy = [];
  let during = 0;
  for (let i = 0; i < SWEEPS; i++) {
    if ((await progressNow()) === null) break;
    busy.push(...(await sweep()));
    during++;
  }
  await waitUntil(async () => (await progressNow()) === null, { timeout: 600000, interval: 200, message: 'the end' });
  const minutes = (Date.now() - started) / 60000;

  console.log(`Recognition in the background: ${PAGES} A4 pages of prose at ${DPI} dpi, board of 1,000 nodes`);
  console.log(
    `  board pan at rest:          ${ms(median(rest))} / ${ms(p95(rest))} (median / p95, ${rest.length} frames)`,
  );
  console.log(
    `  board pan while recognising: ${ms(median(busy))} / ${ms(p95(busy))} (median / p95, ${busy.length} frames, ${during} sweeps)`,
  );
  console.log(`  (b) frame p95 while recognising: ${(p95(busy) / p95(rest)).toFixed(2)}× at rest (aim ≤ 1.3×)`);
  console.log(`  pages per minute, drawing and handing over included: ${(PAGES / minutes).toFixed(1)}`);
} finally {
  await stopBench(app, root);
}

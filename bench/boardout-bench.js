// The board leaving the app, timed side by side in one run:
//   print    at 1,000 nodes, preparing the several-sheet print (the one-page image, the tile
//            plan, the sheets' markup parsed into elements) against preparing the one-page print
//            (the image, its markup parsed), in the real application;
//   PNG      at 1,000 nodes, the screen's drawing at 2× drawn band by band and encoded on its own
//            thread, then written by the host, with where the time goes and the page's longest
//            stall meanwhile, against drawing the whole SVG onto one canvas and encoding it on
//            the page's thread, and against encoding a plain canvas of the same pixel size there;
//   canvas   at 5,000 nodes, JSON Canvas export (records → object → text) and import (text →
//            checked object → records) against writing and reading the project file of the
//            same records, in Node.
// Nothing passes or fails on a time.
import path from 'node:path';
import { board, median, ms, openInPage, startBench, stopBench, writeProjects } from './boards.js';
import { checkCanvas, fromCanvas, toCanvas } from '../src/app/jsoncanvas.js';
import { newEdge, newGroup, newNode } from '../src/app/model.js';

const ROUNDS = 5;

/** Runs fn `rounds` times and gives the median time in ms. */
function timed(fn, rounds = ROUNDS) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const t = performance.now();
    fn();
    times.push(performance.now() - t);
  }
  return median(times);
}

function canvasBench() {
  const data = board(5000, 7500, 31);
  const groups = Array.from({ length: 250 }, (_, k) => ({
    ...newGroup(data.project.id, [data.nodes[k * 20].id, data.nodes[k * 20 + 1].id], `Gruppo ${k}`),
    id: `g${k}`,
  }));
  const records = { nodes: data.nodes, edges: data.edges, groups };
  const make = { projectId: 'p', newNode, newEdge, newGroup };
  let text = '';
  const exportMs = timed(() => (text = JSON.stringify(toCanvas(records), null, '\t')));
  const importMs = timed(() => {
    const parsed = JSON.parse(text);
    checkCanvas(parsed, 'bench.canvas');
    fromCanvas(parsed, make);
  });
  let project = '';
  const writeMs = timed(() => (project = JSON.stringify({ ...data, groups }, null, 2)));
  const readMs = timed(() => JSON.parse(project));
  console.log('JSON Canvas, 5,000 nodes, 7,500 edges, 250 groups (Node, median of 5)');
  console.log(
    `  export ${ms(exportMs)} (${(text.length / 1e6).toFixed(1)} MB) = ${(exportMs / writeMs).toFixed(2)}× writing the project file (${ms(writeMs)})`,
  );
  console.log(`  import ${ms(importMs)} = ${(importMs / readMs).toFixed(2)}× parsing the project file (${ms(readMs)})`);
}

async function pageBench() {
  const { app, root } = await startBench('boardout');
  try {
    const data = board(1000, 1500, 17);
    writeProjects(root, [data]);
    await openInPage(app, data.project.id);
    const r = await app.run(async (rounds) => {
      const mod = window.__mod;
      const { boardForPrint } = await mod('main/print.js');
      const { buildPrintSvg, printMarkup, withDrawnHeights, imageBox } = await mod('print.js');
      const { pagesMarkup } = await mod('printpages.js');
      const { tilePlan } = await mod('printtiles.js');
      const out = { one: [], many: [] };
      let tiles = 0;
      const parse = (markup) => {
        const el = document.createElement('div');
        el.innerHTML = markup;
        return el.getElementsByTagName('*').length;
      };
      for (let i = 0; i < rounds; i++) {
        let t = performance.now();
        parse(printMarkup(buildPrintSvg(await withDrawnHeights(boardForPrint()))));
        out.one.push(performance.now() - t);
        t = performance.now();
        const image = buildPrintSvg(await withDrawnHeights(boardForPrint()));
        const plan = tilePlan(imageBox(image), image.smallest);
        parse(pagesMarkup(image, plan, 'Bench'));
        out.many.push(performance.now() - t);
        tiles = plan.tiles.length;
      }
      return { ...out, tiles };
    }, ROUNDS);
    // The PNG once per call: a drawing of this size takes seconds. The longest gap between two
    // frames while it runs is how long the window stood still.
    const shots = [];
    for (let i = 0; i < 2; i++) {
      // The file is written through the host, as the export writes it, to a file in the folder.
      app.setDialogAnswer(path.join(root, `bench-${i}.png`));
      shots.push(
        await app.run(async () => {
          const { boardImage, rasterise } = await window.__mod('main/exportimage.js');
          let gap = 0;
          let last = performance.now();
          let probing = true;
          const probe = () => {
            const now = performance.now();
            gap = Math.max(gap, now - last);
            last = now;
            if (probing) requestAnimationFrame(probe);
          };
          await window.__frame();
          requestAnimationFrame(probe);
          let t = performance.now();
          const drawing = await boardImage();
          const svgMs = performance.now() - t;
          // The frame after the image closes its gap, so that it is not counted as the PNG's.
          await window.__frame();
          const svgGap = gap;
          gap = 0;
          t = performance.now();
          const png = await rasterise(drawing, 2);
          const pngMs = performance.now() - t;
          const chosen = await window.tramelotHost.dialog.save({ suggestedName: 'bench.png', kind: 'image' });
          t = performance.now();
          await window.tramelotHost.file.write(chosen.handle, png.bytes);
          const writeMs = performance.now() - t;
          probing = false;
          return {
            svgMs,
            pngMs,
            writeMs,
            svgGap,
            pngGap: gap,
            px: { width: png.width, height: png.height, lowered: png.lowered, bytes: png.bytes.length },
            times: png.times,
          };
        }),
      );
    }
    // Before: the whole SVG drawn onto one canvas and encoded there, on the page's thread; and
    // the floor of that way, encoding a plain canvas of the same size.
    const before = await app.run(async () => {
      const { boardSvg } = await window.__mod('main/exportimage.js');
      const { pngSize } = await window.__mod('imagesvg.js');
      const svg = await boardSvg();
      const size = pngSize(svg.width, svg.height, 2);
      const toPng = (c) => new Promise((resolve) => c.toBlob(resolve, 'image/png'));
      let t = performance.now();
      const picture = new Image();
      picture.src = `data:image/svg+xml;base64,${new TextEncoder().encode(svg.text).toBase64()}`;
      await picture.decode();
      const c = document.createElement('canvas');
      c.width = size.width;
      c.height = size.height;
      const ctx = c.getContext('2d');
      ctx.fillStyle = svg.page;
      ctx.fillRect(0, 0, c.width, c.height);
      ctx.drawImage(picture, 0, 0, c.width, c.height);
      await toPng(c);
      const wholeMs = performance.now() - t;
      t = performance.now();
      ctx.fillRect(0, 0, c.width, c.height);
      await toPng(c);
      return { wholeMs, floorMs: performance.now() - t };
    });
    r.svg = shots.map((s) => s.svgMs);
    r.png = shots.map((s) => s.pngMs);
    r.write = shots.map((s) => s.writeMs);
    r.floor = [before.floorMs];
    r.px = shots[0].px;
    r.gap = Math.max(...shots.map((s) => s.pngGap));
    r.svgGap = Math.max(...shots.map((s) => s.svgGap));
    const [one, many, svg, png, write, floor] = [r.one, r.many, r.svg, r.png, r.write, r.floor].map(median);
    console.log('Print and PNG, 1,000 nodes, 1,500 edges (real application, Xvfb, median)');
    console.log(
      `  several sheets (${r.tiles} tiles + overview) ${ms(many)} = ${(many / one).toFixed(2)}× the one-page print's preparation (${ms(one)})`,
    );
    console.log(
      `  PNG at 2×: ${r.px.width} × ${r.px.height} px${r.px.lowered ? ' (lowered to the 16,384 px cap)' : ''}, ${(r.px.bytes / 1e6).toFixed(1)} MB:` +
        ` image ${ms(svg)} + drawn by bands and encoded ${ms(png)} = ${ms(svg + png)}, then written by the host ${ms(write)};` +
        ` ${((svg + png) / before.wholeMs).toFixed(2)}× drawing the whole SVG on one canvas and encoding it there (${ms(before.wholeMs)}),` +
        ` ${((svg + png) / floor).toFixed(2)}× encoding a plain canvas of that size there (${ms(floor)})`,
    );
    const steps = (keys) => keys.map((k) => `${k} ${ms(median(shots.map((s) => s.times[k])))}`).join(', ');
    console.log(
      `  where the PNG's time goes: on the page ${steps(['part', 'decode', 'draw', 'handover', 'wait'])};` +
        ` on the encoder's thread ${steps(['readback', 'encode'])}`,
    );
    console.log(
      `  longest stall of the page while the PNG is made: ${ms(r.gap)} (${ms(r.svgGap)} while the image is built)`,
    );
  } finally {
    await stopBench(app, root);
  }
}

if (!process.env.SKIP_CANVAS) canvasBench();
await pageBench();

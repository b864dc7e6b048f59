// Study mode on a generated board of 5,000 nodes and 7,500 edges, timed in the page:
//   enter  script time of starting a walk over the whole board (order worked out, every face
//          covered, the first node centred), with the order and the covering alone beside it,
//          against opening the same board;
//   floor  the least any walk must do, timed beside it: the records put in a map by id and sorted
//          by position (the figures on a busy machine move with it; the ratio much less);
//   step   script time of one reveal and of one grade (stored, the next node centred and outlined),
//          against one pan step of the same board (which every centring includes).
// Nothing passes or fails on a time; the figures are printed side by side.
import { board, median, ms, openInPage, p95, startBench, stopBench, writeProjects } from './boards.js';

const ROUNDS = 5;
const STEPS = 60;

const { app, root } = await startBench('study');
try {
  const file = board(5000, 7500, 11);
  writeProjects(root, [file]);
  const t0 = Date.now();
  await openInPage(app, file.project.id);
  const openMs = Date.now() - t0;

  const r = await app.run(
    async (rounds, steps) => {
      const study = await window.__mod('main/study.js');
      const review = await window.__mod('review.js');
      const nodeView = await window.__mod('canvas/node.js');
      const marks = await window.__mod('canvas/nodemarks.js');
      const edgeView = await window.__mod('canvas/edge.js');
      const viewport = await window.__mod('canvas/board.js');
      const records = nodeView.allRecords();
      const ids = records.map((n) => n.id);
      const enter = [];
      const order = [];
      const cover = [];
      const floor = [];
      for (let i = 0; i < rounds; i++) {
        let t = performance.now();
        new Map(records.map((n) => [n.id, n]));
        [...records].sort((a, b) => a.y - b.y || a.x - b.x);
        floor.push(performance.now() - t);
        t = performance.now();
        review.walkOrder({ nodes: records, edges: edgeView.allRecords(), groups: [] });
        order.push(performance.now() - t);
        t = performance.now();
        marks.markClass('covered', ids);
        cover.push(performance.now() - t);
        marks.markClass('covered', []);
        await window.__frame();
        t = performance.now();
        study.startReview(records);
        enter.push(performance.now() - t);
        await window.__frame();
        study.leaveReview();
        await window.__frame();
      }
      study.startReview(records);
      const reveal = [];
      const grade = [];
      const pan = [];
      for (let i = 0; i < steps; i++) {
        const v = viewport.getViewport();
        let p = performance.now();
        viewport.setViewport({ panX: v.panX - 200, panY: v.panY - 100 });
        pan.push(performance.now() - p);
        viewport.setViewport(v);
        await window.__frame();
        let t = performance.now();
        study.reveal();
        reveal.push(performance.now() - t);
        t = performance.now();
        study.gradeCurrent(i % 3 !== 0);
        grade.push(performance.now() - t);
        await window.__frame();
      }
      study.leaveReview();
      return { enter, order, cover, floor, reveal, grade, pan };
    },
    ROUNDS,
    STEPS,
  );
  console.log(`study mode, 5,000 nodes / 7,500 edges (opening the board: ${ms(openMs)} wall)`);
  console.log(
    `  enter   median ${ms(median(r.enter))}, worst ${ms(Math.max(...r.enter))}  ` +
      `(order ${ms(median(r.order))}, covering ${ms(median(r.cover))}); enter / open ${(median(r.enter) / openMs).toFixed(3)}`,
  );
  console.log(
    `  floor   median ${ms(median(r.floor))}; enter / floor ${(median(r.enter) / median(r.floor)).toFixed(1)}`,
  );
  console.log(`  pan     median ${ms(median(r.pan), 2)} (one pan step of the same board, the floor of a step)`);
  console.log(`  reveal  median ${ms(median(r.reveal), 2)}, p95 ${ms(p95(r.reveal), 2)}`);
  console.log(
    `  grade   median ${ms(median(r.grade), 2)}, p95 ${ms(p95(r.grade), 2)}, worst ${ms(Math.max(...r.grade), 2)}`,
  );
} finally {
  await stopBench(app, root);
}

// Reading the board as a map, in the real application, on generated boards of 1,000 nodes with
// 50 groups and 5,000 nodes with 250 groups (half the nodes grouped, edges between near
// neighbours), timed in the page:
//   search    one keystroke in the search field: its script, then with the style and layout it
//             leaves, against the same nodes' texts searched by a plain lower-case includes;
//   marquee   one pointer step of a Shift-drag that grows over the board (zoom 25 %): script,
//             then with style and layout;
//   overview  one redraw of the labels at zoom 40 %: after a zoom step (the same labels, placed
//             again), after a pan (nothing to change) and after a moved group member (every
//             label rebuilt), script then with style and layout.
// The aim is one frame (16 ms) each at 5,000 nodes. Figures only: nothing passes or fails.
import {
  GROUPED_BOARDS,
  BIOLOGY,
  fmt,
  gridNodes,
  groupRecord,
  nearEdges,
  openInPage,
  projectFile,
  random,
  startBench,
  stopBench,
  uuid,
  writeProjects,
} from './boards.js';

const BOARDS = GROUPED_BOARDS;
const STEPS = 20;

// Accented words, for the search typed without them.
const WORDS = [...BIOLOGY, ...'perché città qualità è così più già'.split(' ')];

/** A project file with n nodes, 1.5 n edges and g groups of ten neighbouring nodes. */
function board(n, g, seed) {
  const rnd = random(seed);
  const id = uuid(0xe00000 + n);
  // Some texts start on an empty line: their label is the first line that has words.
  const nodes = gridNodes(id, n, rnd, {
    words: WORDS,
    min: 3,
    max: 32,
    pdfEvery: 0,
    dress: (node) => (rnd() < 0.3 ? { ...node, text: `\n${node.text}` } : node),
  });
  // Only some links: the chains break, so there are many heads to label.
  const edges = nearEdges(id, nodes, n * 1.5, { keep: () => rnd() >= 0.3 });
  // Group k: ten nodes of a row, starting at node 20 k; the other half of the board is free.
  const groups = Array.from({ length: g }, (_, k) => {
    const first = Math.floor((k * n) / g);
    return groupRecord(
      id,
      k,
      nodes.slice(first, first + 10).map((x) => x.id),
    );
  });
  return projectFile({ id, name: `Mappa ${n}`, nodes, edges, groups });
}

const three = (st) => `${fmt(st.min, 0)} / ${fmt(st.med, 0)} / ${fmt(st.p95, 0)} ms`;

// Times work done at the next frame: between a frame callback asked for before `cause` and
// one asked for after it; the second also measures the style and layout the work left.
const PAGE = `
  window.__aroundFrame = (cause) => new Promise((resolve) => {
    let t0 = 0;
    requestAnimationFrame(() => (t0 = performance.now()));
    cause();
    requestAnimationFrame(() => {
      const t1 = performance.now();
      void document.body.offsetHeight;
      resolve([t1 - t0, performance.now() - t0]);
    });
  });`;

const { app, root } = await startBench('map', { page: PAGE });
try {
  const files = BOARDS.map(([n, g], i) => board(n, g, 11 + i));
  writeProjects(root, files);

  console.log('Map: search, marquee and overview labels on generated boards (Xvfb, software rendering)');
  console.log(
    'best / median / p95 per operation (the page clock ticks in whole ms; the machine is shared, so\nthe best shows the work itself and the others show the machine too): script [script + style/layout]',
  );
  const rows = [];
  for (const data of files) {
    const n = data.nodes.length;
    await openInPage(app, data.project.id);

    const r = await app.run(async (steps) => {
      const vp = await window.__mod('canvas/board.js');
      const nodes = await window.__mod('canvas/node.js');
      const search = await window.__mod('main/search.js');
      const layout = () => void document.body.offsetHeight;
      const out = {};

      // Search: the keystrokes of "cellula", then of "perche", each timed alone.
      const field = document.getElementById('search-field');
      const script = [];
      const total = [];
      const floor = [];
      for (const word of ['cellula', 'perche', 'ossigeno']) {
        search.clearSearch();
        await window.__frame();
        for (let k = 1; k <= word.length; k++) {
          field.value = word.slice(0, k);
          const t0 = performance.now();
          field.dispatchEvent(new Event('input', { bubbles: true }));
          const t1 = performance.now();
          layout();
          total.push(performance.now() - t0);
          script.push(t1 - t0);
          const q = word.slice(0, k);
          const f0 = performance.now();
          let hits = 0;
          for (const rec of nodes.allRecords()) if (String(rec.text).toLowerCase().includes(q)) hits++;
          floor.push(performance.now() - f0);
          if (hits < 0) throw new Error('unreachable'); // keeps the loop's result alive
          await window.__frame();
        }
      }
      search.clearSearch();
      out.search = { script: window.__stats(script), total: window.__stats(total), floor: window.__stats(floor) };
      return out;
    }, STEPS);
    console.log(`  ${n} nodes: search measured (${new Date().toISOString().slice(11, 19)})`);

    Object.assign(
      r,
      await app.run(async (steps) => {
        const vp = await window.__mod('canvas/board.js');
        const nodes = await window.__mod('canvas/node.js');
        const marks = await window.__mod('canvas/nodemarks.js');
        const layout = () => void document.body.offsetHeight;
        const out = {};

        // Marquee: a Shift press on the empty board, then steps that grow the box over it.
        vp.setViewport({ panX: 20, panY: 20, zoom: 0.25 });
        await window.__frame();
        marks.clearSelected();
        const board = document.getElementById('board');
        const r = board.getBoundingClientRect();
        const at = (x, y, extra = {}) => window.__pointer(x, y, { pointerId: 7, shiftKey: true, ...extra });
        const x0 = r.left + 5;
        const y0 = r.top + 5;
        board.dispatchEvent(new PointerEvent('pointerdown', at(x0, y0)));
        const mScript = [];
        const mTotal = [];
        // The step runs at the next frame: timed between two frame callbacks asked for around
        // the move (frame callbacks run in the order they were asked for).
        const dx = (r.width - 20) / steps;
        const dy = (r.height - 20) / steps;
        for (let k = 1; k <= steps; k++) {
          const [a, b] = await window.__aroundFrame(() =>
            board.dispatchEvent(new PointerEvent('pointermove', at(x0 + k * dx, y0 + k * dy))),
          );
          mScript.push(a);
          mTotal.push(b);
        }
        out.taken = marks.selectedIds().length;
        board.dispatchEvent(new PointerEvent('pointerup', at(x0 + steps * dx, y0 + steps * dy, { buttons: 0 })));
        marks.clearSelected();
        out.marquee = { script: window.__stats(mScript), total: window.__stats(mTotal) };
        return out;
      }, STEPS),
    );
    console.log(`  ${n} nodes: marquee measured (${new Date().toISOString().slice(11, 19)})`);

    Object.assign(
      r,
      await app.run(async (steps) => {
        const vp = await window.__mod('canvas/board.js');
        const nodes = await window.__mod('canvas/node.js');
        const { state } = await window.__mod('main/state.js');
        const seams = await window.__mod('main/seams.js');
        const layout = () => void document.body.offsetHeight;
        const out = {};

        // Overview: one redraw at the next frame, timed between two frame callbacks registered
        // around it (frame callbacks run in the order they were asked for).
        vp.setViewport({ panX: 20, panY: 20, zoom: 0.4 });
        await window.__frame();
        out.labels = document.querySelectorAll('#board-labels .overview-label').length;
        const overview = await window.__mod('canvas/overview.js');
        // The change asks for a redraw; the redraw is then done at once instead of at the frame.
        const redraw = async (change) => {
          change();
          const t0 = performance.now();
          overview.flushOverview();
          const t1 = performance.now();
          layout();
          const t2 = performance.now();
          await window.__frame();
          return [t1 - t0, t2 - t0];
        };
        const member = nodes.getRecord(state.projectGroups[0].nodeIds[0]);
        const cases = {
          zoom: (k) => vp.setViewport({ zoom: k % 2 ? 0.38 : 0.4 }),
          pan: (k) => vp.setViewport({ panX: 20 + k * 5 }),
          rebuild: (k) => {
            member.x += k % 2 ? 30 : -30;
            nodes.placeNode(member);
            seams.later.refreshOverview();
          },
        };
        out.overview = {};
        for (const [name, change] of Object.entries(cases)) {
          const s = [];
          const t = [];
          for (let k = 1; k <= steps; k++) {
            const [a, b] = await redraw(() => change(k));
            s.push(a);
            t.push(b);
          }
          out.overview[name] = { script: window.__stats(s), total: window.__stats(t) };
        }
        // The floor of a rebuild: as many plain boxes with the same texts and places, built in one go.
        const labelLayer = document.getElementById('board-labels');
        const shown = [...labelLayer.children].map((el) => [el.className, el.style.cssText, el.textContent]);
        const fs = [];
        const ft = [];
        for (let k = 1; k <= steps; k++) {
          const t0 = performance.now();
          const holder = document.createElement('div');
          for (const [cls, css, text] of shown) {
            const d = document.createElement('div');
            d.className = cls;
            d.style.cssText = css;
            d.textContent = text;
            holder.append(d);
          }
          labelLayer.append(holder);
          const t1 = performance.now();
          layout();
          fs.push(t1 - t0);
          ft.push(performance.now() - t0);
          holder.remove();
          await window.__frame();
        }
        out.overviewFloor = { script: window.__stats(fs), total: window.__stats(ft) };
        // Redraws that work the labels out again from the board (nothing changed, the view's own
        // work left out), back to back: ten per sample, the best of ten samples,
        // so that the clock's whole milliseconds and the shared machine weigh less. Beside it,
        // the same number of plain passes over the records reading their text.
        const batch = (fn) => {
          let best = Infinity;
          for (let k = 0; k < 10; k++) {
            const t0 = performance.now();
            for (let i = 0; i < 10; i++) fn(i);
            best = Math.min(best, (performance.now() - t0) / 10);
          }
          return best;
        };
        out.tight = batch(() => {
          overview.refresh();
          overview.flushOverview();
        });
        out.tightFloor = batch(() => {
          let chars = 0;
          for (const rec of nodes.allRecords()) chars += String(rec.text).length;
          if (chars < 0) throw new Error('unreachable');
        });
        // How fast the page runs JavaScript right now (the machine is shared): a plain loop.
        const c0 = performance.now();
        let sum = 0;
        for (let i = 0; i < 1e7; i++) sum += i % 7;
        out.calibration = (performance.now() - c0) / 10 + (sum < 0 ? 1 : 0);
        vp.setViewport({ panX: 40, panY: 40, zoom: 1 });
        return out;
      }, STEPS),
    );
    rows.push({ n, g: data.groups.length, ...r });
  }

  const line = (label, x) => `    ${label.padEnd(38)} ${three(x.script).padEnd(18)} [${three(x.total)}]`;
  for (const r of rows) {
    console.log(`\n  ${r.n} nodes, ${r.g} groups (${r.labels} labels at 40 %)`);
    console.log(line('search keystroke', r.search));
    console.log(`    ${'  a plain lower-case includes'.padEnd(38)} ${three(r.search.floor)}`);
    console.log(line(`marquee step (${r.taken} taken at the end)`, r.marquee));
    console.log(line('overview redraw after a zoom step', r.overview.zoom));
    console.log(line('overview redraw after a pan step', r.overview.pan));
    console.log(line('overview redraw, labels rebuilt', r.overview.rebuild));
    console.log(line('  the same boxes built plainly', r.overviewFloor));
    console.log(
      `    ${'labels worked out again, in a row'.padEnd(38)} ${r.tight.toFixed(2)} ms (best of 10 × 10) vs ${r.tightFloor.toFixed(2)} ms for a plain pass over the records — ${r.tightFloor > 0 ? `${(r.tight / r.tightFloor).toFixed(1)}×` : 'below the clock'}`,
    );
    console.log(`    ${'(a plain loop of 10^6 steps)'.padEnd(38)} ${r.calibration.toFixed(1)} ms`);
  }
} finally {
  await stopBench(app, root);
}

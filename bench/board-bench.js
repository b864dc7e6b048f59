// The board in the real application, with generated boards (texts of 5–40 words, one node in five
// from a PDF, edges between near neighbours, one node with ten edges), timed in the page:
//   open   renderBoard of 1,000 / 1,500 and 5,000 / 7,500 until the frame is drawn, against
//          building as many plain positioned boxes with the same texts in one go;
//   frames pan and zoom sweeps of 120 frames on an empty board and on both boards;
//   drag   script time per pointer step of one node with ten edges and of a 200-node selection,
//          against moving as many plain boxes;
//   undo   a picture of the 5,000-node board after a move against a plain deep copy, undo and redo of a move
//          and of a deletion from the middle of the board, the history's size after 60 changes;
//   write  one write of the 5,000-node board after a change: the whole write, the page's thread
//          during it, against making its text, its compact text and a copy of its object.
// `--writes` measures only what a write costs: the view-change saves and (e), at 5,000 nodes.
// Ratios are measured side by side in one run; nothing passes or fails on a time.
import { board, median, ms, openInPage, p95, startBench, stopBench, writeProjects } from './boards.js';

const BOARDS = [
  [1000, 1500],
  [5000, 7500],
];
const ROUNDS = 3;
const FRAMES = 120;
const ONLY_WRITES = process.argv.includes('--writes');
const WRITES_DONE = Symbol('only the writes were measured');

// More page helpers: the intervals between n frames, each frame making one step of a sweep.
const FRAMES_PAGE = `
  window.__frames = (n, step, budget = 15000) => new Promise((resolve) => {
    const times = [];
    let i = 0;
    const start = performance.now();
    const tick = (t) => {
      times.push(t);
      // A board too slow to draw stops early: its few intervals tell enough.
      if (i++ < n && performance.now() - start < budget) { step(i); requestAnimationFrame(tick); }
      else resolve(times.slice(1).map((t, k) => t - times[k]));
    };
    requestAnimationFrame(tick);
  });`;

const { app, root } = await startBench('board', { page: FRAMES_PAGE });
try {
  const empty = board(0, 0, 1);
  const files = [empty, ...BOARDS.map(([n, m], i) => board(n, m, 7 + i))];
  writeProjects(root, files);
  const openProject = (id) => openInPage(app, id);

  const results = { open: [], frames: [], drag: [], undo: null, write: null };
  const frameFigures = async (label) => {
    const r = await app.run(async (frames) => {
      const vp = await window.__mod('canvas/board.js');
      const store = await window.__mod('store.js');
      const { SAVE_DELAY_MS } = await window.__mod('main/workarea.js');
      // Every change of the view is saved a moment after it: a sweep starts once the save of
      // the view set before it is written, so that it times drawing, not that write.
      const written = async () => {
        await new Promise((r) => setTimeout(r, SAVE_DELAY_MS + 100));
        await store.flushAndWait();
        await window.__frame();
      };
      const base = vp.getViewport();
      await written();
      const pan = await window.__frames(frames, (i) =>
        vp.setViewport({ panX: base.panX - i * 6, panY: base.panY - i * 3 }),
      );
      vp.setViewport(base);
      await written();
      const zoom = await window.__frames(frames, (i) =>
        vp.setZoom(0.35 + 0.65 * (1 - Math.cos((i / frames) * 2 * Math.PI))),
      );
      vp.setViewport(base);
      await written();
      // The save of one change of the view, as the frames around it see it: the longest frame
      // while it is taken and written.
      vp.setViewport({ panX: base.panX - 1 });
      const during = await window.__frames(1000, () => {}, 3 * SAVE_DELAY_MS + 600);
      const save = { longest: Math.max(...during) };
      vp.setViewport(base);
      await written();
      return { pan, zoom, save };
    }, FRAMES);
    const f = { label, pan: r.pan, zoom: r.zoom, save: r.save };
    const base = results.frames[0] ?? f;
    console.log(
      `  ${label.padEnd(28)} pan ${ms(median(f.pan))} / ${ms(p95(f.pan))} (p95 ${(p95(f.pan) / p95(base.pan)).toFixed(2)}× empty, ${f.pan.length} frames)` +
        `   zoom ${ms(median(f.zoom))} / ${ms(p95(f.zoom))} (p95 ${(p95(f.zoom) / p95(base.zoom)).toFixed(2)}× empty, ${f.zoom.length} frames)` +
        `   longest frame while a view change is saved ${ms(f.save.longest)}`,
    );
    return f;
  };

  await openProject(empty.project.id);
  console.log('Board: generated boards in the real application (Xvfb, software rendering)');
  console.log(
    `\n(b) frame intervals over ${FRAMES} frames (median / p95), at most 15 s per sweep; each sweep starts once the view's last save is written`,
  );
  results.frames.push(await frameFigures('empty board'));

  for (const data of files.slice(ONLY_WRITES ? 2 : 1)) {
    const n = data.nodes.length;
    const m = data.edges.length;
    await openProject(data.project.id);
    if (ONLY_WRITES) {
      await app.run(async () => (await window.__mod('canvas/board.js')).setViewport({ panX: 40, panY: 40, zoom: 1 }));
      results.frames.push(await frameFigures(`${n} / ${m}, at 100%`));
      continue;
    }

    // (a) Open: renderBoard of a cleared board until drawn, against plain boxes in one go.
    const opened = await app.run(
      async (rounds, texts) => {
        const render = await window.__mod('main/render.js');
        const out = { board: [], floor: [] };
        for (let r = 0; r < rounds; r++) {
          render.clearBoard();
          await window.__frame();
          let t0 = performance.now();
          await render.renderBoard();
          await window.__frame();
          out.board.push(performance.now() - t0);

          const layer = document.getElementById('board-nodes');
          t0 = performance.now();
          const holder = document.createElement('div');
          const fragment = document.createDocumentFragment();
          for (let i = 0; i < texts.length; i++) {
            const box = document.createElement('div');
            box.style.cssText = `position:absolute;left:${(i % 71) * 300}px;top:${Math.floor(i / 71) * 200}px;width:220px;min-height:90px;box-sizing:border-box;padding:8px 12px;border:1px solid var(--border);border-radius:8px;background:var(--bg3);color:var(--text);font-size:13px`;
            box.textContent = texts[i];
            fragment.append(box);
          }
          holder.append(fragment);
          layer.append(holder);
          await window.__frame();
          out.floor.push(performance.now() - t0);
          holder.remove();
          await window.__frame();
        }
        return out;
      },
      ROUNDS,
      data.nodes.map((x) => x.text),
    );
    const o = { n, m, board: median(opened.board), floor: median(opened.floor) };
    results.open.push(o);
    console.log(
      `  (a) open ${o.n} nodes / ${o.m} edges: ${ms(o.board)} vs floor ${ms(o.floor)} — ${(o.board / o.floor).toFixed(2)}×`,
    );

    // (b) Frames.
    await app.run(async () => (await window.__mod('main/edit.js')).fitToView());
    results.frames.push(await frameFigures(`${n} / ${m}, all in view`));
    await app.run(async () => (await window.__mod('canvas/board.js')).setViewport({ panX: 40, panY: 40, zoom: 1 }));
    results.frames.push(await frameFigures(`${n} / ${m}, at 100%`));

    // (c) Drag: script time per pointer step, then the same movement of plain boxes.
    const drag = await app.run(
      async (hubId, steps) => {
        const nodes = await window.__mod('canvas/node.js');
        const marks = await window.__mod('canvas/nodemarks.js');
        const vp = await window.__mod('canvas/board.js');
        const hub = nodes.getRecord(hubId);
        vp.setViewport({ panX: 40 - hub.x, panY: 40 - hub.y, zoom: 1 });
        await window.__frame();

        const step = async (id) => {
          const view = document.querySelector(`#board-nodes .node[data-id="${id}"]`);
          const r = view.getBoundingClientRect();
          const at = window.__pointer;
          const cx = r.left + 20;
          const cy = r.top + 20;
          view.dispatchEvent(new PointerEvent('pointerdown', at(cx, cy)));
          const script = [];
          const total = [];
          for (let k = 1; k <= steps; k++) {
            const t0 = performance.now();
            view.dispatchEvent(new PointerEvent('pointermove', at(cx + k * 3, cy + k)));
            await null; // what the step left for the end of its script runs too
            const t1 = performance.now();
            void document.body.offsetHeight; // style and layout of the step
            total.push(performance.now() - t0);
            script.push(t1 - t0);
            await new Promise((r) => setTimeout(r, 0));
          }
          view.dispatchEvent(new PointerEvent('pointerup', at(cx + steps * 3, cy + steps, { buttons: 0 })));
          return { script, total };
        };
        const floorStep = (count) =>
          window.__plainMoves([...document.querySelectorAll('#board-nodes .node')].slice(0, count), steps);
        const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

        marks.clearSelected();
        const one = await step(hubId);
        const oneFloor = await floorStep(1);
        await new Promise((r) => setTimeout(r, 600));

        // 200 nodes around the hub, selected; the drag moves them all.
        const around = nodes
          .allRecords()
          .map((r) => [r.id, (r.x - hub.x) ** 2 + (r.y - hub.y) ** 2])
          .sort((a, b) => a[1] - b[1])
          .slice(0, 200)
          .map(([id]) => id);
        marks.setSelection(around);
        const many = await step(hubId);
        const manyFloor = await floorStep(200);
        marks.clearSelected();
        await new Promise((r) => setTimeout(r, 600));
        return {
          one: med(one.script),
          oneTotal: med(one.total),
          oneFloor: med(oneFloor),
          many: med(many.script),
          manyTotal: med(many.total),
          manyFloor: med(manyFloor),
        };
      },
      data.nodes[0].id,
      20,
    );
    results.drag.push({ n, ...drag });
    console.log(
      `  (c) drag at ${n}: one node ${ms(drag.one)} [${ms(drag.oneTotal)}], 200 nodes ${ms(drag.many)} [${ms(drag.manyTotal)}]`,
    );
  }

  // (e) One write of the 5,000-node board (open now) after a change, the first one left out
  // (it starts what the write needs). A probe takes the page's thread whenever it is free: a gap
  // between its turns is a moment the page could not answer.
  results.write = await app.run(async (rounds) => {
    const store = await window.__mod('store.js');
    const { aperti } = await window.__mod('store/cache.js');
    const { serializza } = await window.__mod('store/writes.js');
    const { toJSONText } = await window.__mod('serialize.js');
    const nodes = await window.__mod('canvas/node.js');
    // At 100% few nodes are in view: the frames drawn meanwhile cost little, the write shows.
    (await window.__mod('canvas/board.js')).setViewport({ panX: 40, panY: 40, zoom: 1 });
    await window.__frame();
    const voce = [...aperti.values()].sort((a, b) => b.nodes.size - a.nodes.size)[0];
    const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const out = { text: [], compact: [], clone: [], whole: [], longest: [], stalled: [], bytes: 0 };
    for (let r = 0; r <= rounds; r++) {
      const obj = serializza(voce);
      let t0 = performance.now();
      out.bytes = new TextEncoder().encode(toJSONText(obj)).length;
      const text = performance.now() - t0;
      t0 = performance.now();
      JSON.stringify(obj);
      const compact = performance.now() - t0;
      t0 = performance.now();
      structuredClone(obj);
      const clone = performance.now() - t0;

      const rec = nodes.allRecords()[r];
      rec.x += 1;
      nodes.refresh(rec);
      await store.nodes.put(rec);
      await window.__frame(); // the moved node drawn: the probe below sees the write alone
      const gaps = [];
      let last = performance.now();
      let probing = true;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const now = performance.now();
        gaps.push(now - last);
        last = now;
        if (probing) channel.port2.postMessage(0);
      };
      channel.port2.postMessage(0);
      await new Promise((resolve) => setTimeout(resolve, 20));
      gaps.length = 0;
      t0 = performance.now();
      await store.flushAndWait();
      const whole = performance.now() - t0;
      await new Promise((resolve) => setTimeout(resolve, 50));
      probing = false;
      channel.port1.close();
      if (r === 0) continue;
      out.text.push(text);
      out.compact.push(compact);
      out.clone.push(clone);
      out.whole.push(whole);
      out.longest.push(Math.max(...gaps));
      out.stalled.push(gaps.filter((g) => g > 3).reduce((a, b) => a + b, 0));
    }
    return {
      bytes: out.bytes,
      text: med(out.text),
      compact: med(out.compact),
      clone: med(out.clone),
      whole: med(out.whole),
      longest: med(out.longest),
      stalled: med(out.stalled),
    };
  }, ROUNDS);
  {
    const w = results.write;
    console.log(
      `\n(e) one write of the 5,000-node board (project.json ${(w.bytes / 1048576).toFixed(1)} MB), median of ${ROUNDS}:` +
        `\n  whole write ${ms(w.whole)}; the page's thread meanwhile: longest stall ${ms(w.longest)}, ${ms(w.stalled)} stalled in all (gaps over 3 ms)` +
        `\n  on the page alone: its text ${ms(w.text)}, its compact JSON text ${ms(w.compact)}, a structured copy of its object ${ms(w.clone)}`,
    );
  }
  if (ONLY_WRITES) {
    const [empty, board] = [results.frames[0], results.frames.at(-1)];
    console.log(
      `\nlongest frame while a view change is saved: ${ms(empty.save.longest)} on the empty board, ${ms(board.save.longest)} at 5,000 nodes`,
    );
    throw WRITES_DONE; // nothing more to measure
  }

  // (d) Undo at 5,000 nodes (the board open now).
  results.undo = await app.run(async (middleId) => {
    const undo = await window.__mod('main/undo.js');
    const store = await window.__mod('store.js');
    const nodes = await window.__mod('canvas/node.js');
    const edges = await window.__mod('canvas/edge.js');
    const edit = await window.__mod('main/edit.js');
    const { state } = await window.__mod('main/state.js');
    const time = async (fn) => {
      const t0 = performance.now();
      await fn();
      return performance.now() - t0;
    };
    const med = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const out = { snapshot: [], clone: [], undoMove: [], redoMove: [], undoDelete: [], redoDelete: [] };
    // A node moved the way the board moves one: changed in place, redrawn and stored.
    const move = (rec, dx, dy) => {
      rec.x += dx;
      rec.y += dy;
      nodes.refresh(rec);
      store.nodes.put(rec);
    };
    // Whether a picture holds exactly what the board shows, and whether undo and redo bring the
    // board back to what it was.
    const boardText = () => JSON.stringify([nodes.allRecords(), edges.allRecords()]);
    const sameBoard = (p) => JSON.stringify([p.nodes.records, p.edges.records]) === boardText();
    let exact = true;
    for (let r = 0; r < 5; r++) {
      move(nodes.allRecords()[200 + r], 10, 0);
      let picture;
      out.snapshot.push(await time(() => (picture = undo.snapshot())));
      exact &&= sameBoard(picture);
      out.clone.push(
        await time(() =>
          structuredClone({ nodes: nodes.allRecords(), edges: edges.allRecords(), groups: state.projectGroups }),
        ),
      );
    }
    undo.resetHistory();
    for (let r = 0; r < 3; r++) {
      const unmoved = boardText();
      move(nodes.allRecords()[100 + r], 50, 0);
      const moved = boardText();
      undo.pushHistory();
      out.undoMove.push(
        await time(async () => {
          await undo.undo();
        }),
      );
      exact &&= boardText() === unmoved;
      out.redoMove.push(
        await time(async () => {
          await undo.redo();
        }),
      );
      exact &&= boardText() === moved;
    }
    // A node from the middle deleted, with its edges: it comes back in its place.
    const whole = boardText();
    await edit.deleteNode(nodes.getRecord(middleId));
    const deleted = boardText();
    out.undoDelete.push(
      await time(async () => {
        await undo.undo();
      }),
    );
    exact &&= boardText() === whole;
    out.redoDelete.push(
      await time(async () => {
        await undo.redo();
      }),
    );
    exact &&= boardText() === deleted;
    await undo.undo();

    // Sixty changes, each a moved node: what the sixty pictures hold.
    const pictures = [];
    for (let i = 0; i < 60; i++) {
      move(nodes.allRecords()[(i * 83) % 5000], 0, 10);
      pictures.push(undo.snapshot());
    }
    exact &&= sameBoard(pictures.at(-1));
    // What the pictures hold once: each record kept (a text or a copy, by its written size) and
    // the slots of the arrays that list them.
    const held = new Set();
    let slots = 0;
    let chars = 0;
    const arrays = new Set();
    for (const p of pictures) {
      for (const kind of ['nodes', 'edges', 'groups']) {
        const kept = p[kind].texts ?? p[kind].records;
        for (const t of kept) {
          if (held.has(t)) continue;
          held.add(t);
          chars += typeof t === 'string' ? t.length : JSON.stringify(t).length;
        }
        slots += kept.length;
        if (!arrays.has(p[kind].ids)) {
          arrays.add(p[kind].ids);
          slots += p[kind].ids.length;
        }
      }
    }
    const one = JSON.stringify({ nodes: nodes.allRecords(), edges: edges.allRecords() }).length;
    return {
      snapshot: med(out.snapshot),
      clone: med(out.clone),
      undoMove: med(out.undoMove),
      redoMove: med(out.redoMove),
      undoDelete: out.undoDelete[0],
      redoDelete: out.redoDelete[0],
      exact,
      historyBytes: chars * 2 + slots * 8,
      naiveBytes: one * 2 * 60,
    };
  }, files[2].nodes[2500].id);

  console.log('\n(a) open: renderBoard until drawn, vs plain positioned boxes with the same texts');
  for (const o of results.open) {
    console.log(
      `  ${o.n} nodes / ${o.m} edges: ${ms(o.board)} vs floor ${ms(o.floor)} — ${(o.board / o.floor).toFixed(2)}×`,
    );
  }
  console.log('\n(c) drag, median per pointer step: script [script + style/layout] vs moving as many plain boxes');
  for (const d of results.drag) {
    console.log(
      `  ${d.n} nodes, one node with 10 edges: ${ms(d.one)} [${ms(d.oneTotal)}] vs ${ms(d.oneFloor)} — ${(d.oneTotal / d.oneFloor).toFixed(1)}×`,
    );
    console.log(
      `  ${d.n} nodes, 200 selected nodes:       ${ms(d.many)} [${ms(d.manyTotal)}] vs ${ms(d.manyFloor)} — ${(d.manyTotal / d.manyFloor).toFixed(1)}×`,
    );
  }
  const u = results.undo;
  console.log('\n(d) undo at 5,000 nodes / 7,500 edges');
  console.log(
    `  picture of the board after a move ${ms(u.snapshot)} vs structuredClone of the records ${ms(u.clone)} — ${(u.snapshot / u.clone).toFixed(2)}×` +
      (u.exact ? '' : '   (A PICTURE OR AN UNDO DIFFERS FROM THE BOARD)'),
  );
  console.log('  (board and store brought back; the drawing of the next frame is the frame cost above)');
  console.log(`  undo / redo of a move (patched):      ${ms(u.undoMove)} / ${ms(u.redoMove)}`);
  console.log(`  undo / redo of a deletion:            ${ms(u.undoDelete)} / ${ms(u.redoDelete)}`);
  const mb = (b) => `${(b / 1048576).toFixed(1)} MB`;
  console.log(
    `  sixty pictures hold about ${mb(u.historyBytes)}, against ${mb(u.naiveBytes)} for sixty separate copies — ${(u.historyBytes / u.naiveBytes).toFixed(3)}×`,
  );
} catch (e) {
  if (e !== WRITES_DONE) throw e;
} finally {
  await stopBench(app, root);
}

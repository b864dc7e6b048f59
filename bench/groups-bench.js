// Group frames in the real application, on generated boards of 1,000 nodes in 50 groups and
// 5,000 nodes in 250 groups (20 members each, laid out in blocks), timed in the page:
//   drag    script time per pointer step of a closed 20-member group dragged by one member
//           (every member moves, the frame refits), against the same member dragged alone in
//           the open group, and against translating 20 plain boxes;
//   frames  building every frame of the board (setGroups) and the hit tests of a double click
//           (labelAt then groupAt).
// Figures are printed side by side; nothing passes or fails on a time.
import {
  GROUPED_BOARDS,
  groupRecord,
  ms as inMs,
  openInPage,
  projectFile,
  startBench,
  stopBench,
  textNode,
  uuid,
  writeProjects,
} from './boards.js';

const BOARDS = GROUPED_BOARDS;
const MEMBERS = 20;
const STEPS = 30;

/** A project of n nodes in g groups of MEMBERS, each group a block of 5 × 4 nodes. */
function board(n, g) {
  const id = uuid(0xe00000 + n);
  const perRow = Math.ceil(Math.sqrt(g));
  const nodes = [];
  const groups = [];
  for (let k = 0; k < g; k++) {
    const bx = (k % perRow) * 1700;
    const by = Math.floor(k / perRow) * 1000;
    const ids = [];
    for (let j = 0; j < MEMBERS && nodes.length < n; j++) {
      const node = textNode(
        id,
        uuid(nodes.length + 1),
        bx + (j % 5) * 300,
        by + 60 + Math.floor(j / 5) * 200,
        `Nota ${nodes.length + 1} del gruppo ${k + 1}`,
      );
      ids.push(node.id);
      nodes.push(node);
    }
    groups.push(groupRecord(id, k, ids));
  }
  return projectFile({ id, name: `Gruppi ${n}`, nodes, groups });
}

// Figures below 100 ms with two decimals: a drag step takes a few.
const ms = (x) => inMs(x, 2);

const { app, root } = await startBench('groups');
try {
  const files = BOARDS.map(([n, g]) => board(n, g));
  writeProjects(root, files);

  console.log('Groups: generated boards in the real application (Xvfb, software rendering)');
  console.log(`mean (p95) over ${STEPS} pointer steps; "script" is the move handler, "total" adds style and layout`);
  for (const data of files) {
    const n = data.nodes.length;
    const g = data.groups.length;
    await openInPage(app, data.project.id);

    const r = await app.run(
      async (groupId, steps) => {
        const nodes = await window.__mod('canvas/node.js');
        const marks = await window.__mod('canvas/nodemarks.js');
        const vp = await window.__mod('canvas/board.js');
        const groupView = await window.__mod('canvas/group.js');
        const groups = await window.__mod('main/groups.js');
        const { state } = await window.__mod('main/state.js');
        const { later } = await window.__mod('main/seams.js');
        // The page's clock ticks in whole milliseconds here: the mean tells more than the median.
        const stats = window.__stats;
        const group = state.projectGroups.find((x) => x.id === groupId);
        const first = nodes.getRecord(group.nodeIds[0]);
        vp.setViewport({ panX: 60 - first.x, panY: 80 - first.y, zoom: 1 });
        await window.__frame();

        const at = (x, y, buttons = 1) => window.__pointer(x, y, { buttons });
        const drag = async (id) => {
          const view = document.querySelector(`#board-nodes .node[data-id="${id}"]`);
          const rect = view.getBoundingClientRect();
          const cx = rect.left + 20;
          const cy = rect.top + 20;
          view.dispatchEvent(new PointerEvent('pointerdown', at(cx, cy)));
          const script = [];
          const total = [];
          for (let k = 1; k <= steps; k++) {
            const t0 = performance.now();
            view.dispatchEvent(new PointerEvent('pointermove', at(cx + k * 3, cy + k)));
            const t1 = performance.now();
            void document.body.offsetHeight;
            script.push(t1 - t0);
            total.push(performance.now() - t0);
            await new Promise((res) => setTimeout(res, 0));
          }
          view.dispatchEvent(new PointerEvent('pointerup', at(cx + steps * 3, cy + steps, 0)));
          await new Promise((res) => setTimeout(res, 600));
          return { script: stats(script), total: stats(total) };
        };
        const floor = async (count) =>
          stats(
            await window.__plainMoves(
              group.nodeIds.slice(0, count).map((id) => nodes.getView(id)),
              steps,
            ),
          );

        marks.clearSelected();
        const closed = await drag(first.id);
        groups.enterFocus(group);
        const alone = await drag(first.id);
        groups.exitFocus();
        const plain = await floor(20);

        // Building every frame, and the double click's two hit tests at a member's label.
        const builds = [];
        for (let k = 0; k < 5; k++) {
          const t0 = performance.now();
          later.setGroups(state.projectGroups);
          const t1 = performance.now();
          void document.body.offsetHeight;
          builds.push({ script: t1 - t0, total: performance.now() - t0 });
          await window.__frame();
        }
        const build = {
          script: stats(builds.map((b) => b.script)).mean,
          total: stats(builds.map((b) => b.total)).mean,
        };
        const h0 = performance.now();
        for (let k = 0; k < 200; k++) {
          groupView.labelAt(first.x + 10, first.y - 30);
          groupView.groupAt(first.x + 10, first.y + 10);
        }
        const hits = (performance.now() - h0) / 200;
        return { closed, alone, plain, build, hits };
      },
      data.groups[Math.floor(g / 2)].id,
      STEPS,
    );
    console.log(`\n${n} nodes, ${g} groups of ${MEMBERS}`);
    const line = (label, s) =>
      console.log(
        `  ${label.padEnd(34)} script ${ms(s.script.mean)} (${ms(s.script.p95)})   total ${ms(s.total.mean)} (${ms(s.total.p95)})`,
      );
    line('drag a closed group of 20', r.closed);
    line('drag one member of the open group', r.alone);
    console.log(`  ${'20 plain boxes translated'.padEnd(34)} total ${ms(r.plain.mean)} (${ms(r.plain.p95)})`);
    console.log(
      `  group drag step / plain boxes: ${(r.closed.total.mean / r.plain.mean).toFixed(2)}× total; ` +
        `closed group / open member: ${(r.closed.script.mean / r.alone.script.mean).toFixed(2)}× script`,
    );
    console.log(
      `  setGroups of ${g} frames: script ${ms(r.build.script)}, with layout ${ms(r.build.total)}; ` +
        `labelAt + groupAt: ${ms(r.hits)}`,
    );
  }
} finally {
  await stopBench(app, root);
}

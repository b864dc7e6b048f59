// What the page benchmarks share: generated boards (records as the program makes them, texts of
// real words, nodes on a grid, edges between near neighbours), the application started with a
// projects folder of them, the helpers installed in the page, and the figures' arithmetic.
//
//   const { app, root } = await startBench('map');
//   writeProjects(root, [projectFile({ id, name, nodes, edges })]);
//   await openInPage(app, id);
//   ...
//   await stopBench(app, root);
import fs from 'node:fs';
import path from 'node:path';
import { GROUP_COLORS, newEdge, newGroup, newNode } from '../src/app/model.js';
import { startApp, tempDir, waitUntil } from '../tests/e2e/harness.js';

/** The boards with groups that benchmarks measure side by side: [nodes, groups]. */
export const GROUPED_BOARDS = [
  [1000, 50],
  [5000, 250],
];

/** Words of a biology course, for texts that read like notes. */
export const BIOLOGY = (
  'la cellula membrana nucleo energia fotosintesi clorofilla mitocondrio respirazione glucosio ' +
  'ossigeno anidride carbonica proteina enzima reazione sintesi acido desossiribonucleico gene ' +
  'cromosoma divisione mitosi meiosi evoluzione selezione naturale specie ambiente ecosistema ' +
  'catena alimentare produttori consumatori decompositori ciclo azoto acqua luce temperatura'
).split(' ');

/** The words of generated texts: biology and some physics. */
export const WORDS = [
  ...BIOLOGY,
  ...'pressione volume gas ideale legge termodinamica entropia sistema chiuso aperto equilibrio'.split(' '),
];

/** A small deterministic generator, so every run measures the same boards. */
export function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/** A fixed UUID v4 from a number (written in hex). */
export const uuid = (n) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;

/** A text of `min` to `max` words drawn from `words`. */
export function sentence(rnd, { min = 5, max = 40, words = WORDS } = {}) {
  const count = min + Math.floor(rnd() * (max - min + 1));
  return Array.from({ length: count }, () => words[Math.floor(rnd() * words.length)]).join(' ');
}

/**
 * A text node as the program makes it, with a fixed id. With `fromPdf`, its source is a passage
 * of page `page` of one document (and it has the gold border); `style` sets single style fields.
 */
export function textNode(projectId, id, x, y, text, { fromPdf = false, page = 1, style } = {}) {
  const source = fromPdf ? { docId: uuid(0xd0c), page, rects: [{ x: 50, y: 60, w: 300, h: 12 }], text } : null;
  const made = newNode(projectId, { x, y, text, source });
  return { ...made, id, style: { ...made.style, ...style } };
}

/** An edge as the program makes it, with a fixed id. */
export const edgeRecord = (projectId, id, from, to) => ({ ...newEdge(projectId, from, to), id });

/** Group k of a board: a fixed id, a tint in turn unless given, a fixed time. */
export function groupRecord(projectId, k, nodeIds, { name = `Capitolo ${k + 1}`, color } = {}) {
  const made = newGroup(projectId, nodeIds, name);
  return { ...made, id: uuid(0x200000 + k), color: color ?? GROUP_COLORS[k % GROUP_COLORS.length], createdAt: 1 };
}

/**
 * n text nodes in rows on a grid of `cell` (width, height) with up to `jitter` of play: texts of
 * `min` to `max` words, one node in `pdfEvery` from a PDF (0: none). `dress(node, i)` may change
 * each node once made (it may draw from `rnd` too).
 */
export function gridNodes(
  projectId,
  n,
  rnd,
  { words, min, max, pdfEvery = 5, cell = [300, 200], jitter = 40, dress } = {},
) {
  const cols = Math.ceil(Math.sqrt(n));
  const nodes = [];
  for (let i = 0; i < n; i++) {
    const text = sentence(rnd, { words, min, max });
    const x = (i % cols) * cell[0] + (jitter ? Math.round(rnd() * jitter) : 0);
    const y = Math.floor(i / cols) * cell[1] + (jitter ? Math.round(rnd() * jitter) : 0);
    const fromPdf = pdfEvery > 0 && i % pdfEvery === 0;
    const node = textNode(projectId, uuid(i + 1), x, y, text, { fromPdf, page: 1 + (i % 9) });
    nodes.push(dress ? dress(node, i) : node);
  }
  return nodes;
}

/**
 * Up to m edges between near neighbours of gridNodes' grid: every node to its right, then below,
 * then both diagonals below. With `hub`, node 0 first gets ten edges to its neighbourhood;
 * `keep()` may turn a link down (so that chains break).
 */
export function nearEdges(projectId, nodes, m, { hub = false, keep = () => true } = {}) {
  const n = nodes.length;
  const cols = Math.ceil(Math.sqrt(n));
  const edges = [];
  const seen = new Set();
  const link = (a, b) => {
    const key = `${a}>${b}`;
    if (a === b || a < 0 || b < 0 || a >= n || b >= n || seen.has(key) || !keep()) return;
    seen.add(key);
    edges.push(edgeRecord(projectId, uuid(0x100000 + edges.length), nodes[a].id, nodes[b].id));
  };
  if (hub) {
    for (const b of [1, 2, 3, cols, cols + 1, cols + 2, 2 * cols, 2 * cols + 1, 2 * cols + 2, 3 * cols]) link(0, b);
  }
  for (let i = 0; edges.length < m && i < n * 4; i++) {
    const a = i % n;
    link(a, [a + 1, a + cols, a + cols + 1, a + cols - 1][Math.floor(i / n)]);
  }
  return edges;
}

/** A project file as the program writes it, with no documents. */
export function projectFile({
  id,
  name,
  viewport = { panX: 40, panY: 40, zoom: 1 },
  splitRatio = 0.3,
  nodes,
  edges = [],
  groups = [],
}) {
  const project = { id, name, createdAt: 1, updatedAt: 1, viewport, splitRatio };
  return { format: 'tramelot', version: 1, project, documents: [], nodes, edges, groups };
}

/**
 * The board of the board benchmark: n nodes (texts of 5–40 words, one in five from a PDF) and m
 * edges between near neighbours; node 0 is the hub with ten edges.
 */
export function board(n, m, seed) {
  const rnd = random(seed);
  const id = uuid(0xf00000 + n);
  const nodes = gridNodes(id, n, rnd);
  return projectFile({ id, name: `Bench ${n}`, nodes, edges: nearEdges(id, nodes, m, { hub: true }) });
}

/** Writes each project file into a folder of its name under `root`. */
export function writeProjects(root, files) {
  for (const data of files) {
    fs.mkdirSync(path.join(root, data.project.name, 'pdf'), { recursive: true });
    fs.writeFileSync(path.join(root, data.project.name, 'project.json'), JSON.stringify(data));
  }
}

/**
 * Installed in the page once: `__mod(name)` imports one of the page's modules, `__frame()`
 * waits two frames, `__time(fn)` gives how long an (async) call took, `__stats(xs)` the least,
 * median, 95th percentile and mean of some times, `__pointer(x, y, extra)` the init of a primary
 * mouse PointerEvent pressed at (x, y) (`extra` sets more: `buttons: 0` for a release),
 * `__plainMoves(boxes, steps)` the times of translating plain boxes by (3k, k) px at step k, the
 * floor of any drag of as many views.
 */
export const PAGE = `
  window.__mod = (name) => import(new URL('app/' + name, location.href).href);
  window.__frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
  window.__time = async (fn) => {
    const t0 = performance.now();
    await fn();
    return performance.now() - t0;
  };
  window.__stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return {
      min: s[0],
      med: s[Math.floor(s.length / 2)],
      p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))],
      mean: s.reduce((a, b) => a + b, 0) / s.length,
    };
  };
  window.__pointer = (x, y, extra = {}) => ({
    bubbles: true,
    cancelable: true,
    composed: true,
    pointerId: 1,
    pointerType: 'mouse',
    isPrimary: true,
    button: 0,
    buttons: 1,
    clientX: x,
    clientY: y,
    ...extra,
  });
  window.__plainMoves = async (boxes, steps) => {
    const times = [];
    for (let k = 1; k <= steps; k++) {
      const t0 = performance.now();
      for (const b of boxes) b.style.translate = \`\${k * 3}px \${k}px\`;
      void document.body.offsetHeight;
      times.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 0));
    }
    for (const b of boxes) b.style.translate = '';
    return times;
  };`;

/**
 * Starts the application for a benchmark with a fresh projects folder, once the splash has gone,
 * with PAGE (and `page`, more of the benchmark's own) installed.
 */
export async function startBench(name, { page = '' } = {}) {
  const root = tempDir(`tramelot-bench-${name}-`);
  const app = await startApp();
  try {
    await waitUntil(() => app.exec(() => !document.getElementById('splash')), {
      timeout: 20000,
      message: 'the splash to go',
    });
    await app.exec(PAGE + page);
    await app.exec((dir) => localStorage.setItem('tramelot.projectsDir', dir), root);
  } catch (e) {
    await stopBench(app, root);
    throw e;
  }
  return { app, root };
}

/** Closes the application and removes the projects folder. */
export async function stopBench(app, root) {
  await app.close();
  fs.rmSync(root, { recursive: true, force: true });
}

/** Opens a project of the projects folder on the work screen; its board is drawn when this returns. */
export function openInPage(app, id) {
  return app.run(async (id) => {
    await (await window.__mod('store.js')).projects.list();
    await (await window.__mod('main/screens.js')).openProject(id);
    await window.__frame();
  }, id);
}

/** The median of some numbers. */
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** The 95th percentile of some numbers. */
export const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

/** A time in ms as printed: whole from 100 up, else with `digits` decimals. */
export const fmt = (x, digits = 1) => (x >= 100 ? x.toFixed(0) : x.toFixed(digits));

/** The same with its unit. */
export const ms = (x, digits = 1) => `${fmt(x, digits)} ms`;

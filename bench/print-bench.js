// Printing in the real application, on generated boards of 1,000 and 5,000 nodes (texts of 5–40
// words, edges between near neighbours, 50 and 250 groups of four), timed in the page:
//   gather  the board as printing reads it (records, drawn edges, selection) with the drawn
//           height of each node, laid out in one pass;
//   build   buildPrintSvg, the image as a plain tree;
//   mount   the tree turned into elements (its markup, parsed);
// against laying out as many plain boxes of the same texts once, the floor of any print of them. Ratios are measured side by side in one run; nothing passes or fails on a time.
import fs from 'node:fs';
import path from 'node:path';
import { startApp, tempDir, waitUntil } from '../tests/e2e/harness.js';
import { NODE_STYLE, EDGE_STYLE } from '../src/app/model.js';

const BOARDS = [
  [1000, 50],
  [5000, 250],
];
const ROUNDS = 5;

const WORDS = (
  'la cellula membrana nucleo energia fotosintesi clorofilla mitocondrio respirazione glucosio ' +
  'ossigeno anidride carbonica proteina enzima reazione sintesi acido gene cromosoma divisione ' +
  'mitosi meiosi evoluzione selezione naturale specie ambiente ecosistema catena alimentare'
).split(' ');

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const uuid = (n) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;

/** A project file with n nodes, about 1.5 n edges and g groups of four neighbours. */
function board(n, g, seed) {
  const rnd = random(seed);
  const projectId = uuid(0xe00000 + n);
  const cols = Math.ceil(Math.sqrt(n));
  const nodes = [];
  for (let i = 0; i < n; i++) {
    const words = 5 + Math.floor(rnd() * 36);
    const text = Array.from({ length: words }, () => WORDS[Math.floor(rnd() * WORDS.length)]).join(' ');
    nodes.push({
      id: uuid(i + 1),
      projectId,
      x: (i % cols) * 300,
      y: Math.floor(i / cols) * 260,
      w: 220,
      h: 90,
      text: i % 7 === 0 ? `• ${text}\n• ${text.slice(0, 30)}` : text,
      source: null,
      image: null,
      style: { ...NODE_STYLE, ...(i % 5 === 0 ? { bg: 'rgba(91,141,217,.16)', fg: '#5b8dd9' } : {}) },
    });
  }
  const edges = [];
  for (let i = 0; i < n && edges.length < 1.5 * n; i++) {
    for (const j of [i + 1, i + cols]) {
      if (j < n && (j !== i + 1 || j % cols !== 0)) {
        edges.push({
          id: uuid(0x200000 + edges.length),
          projectId,
          from: nodes[i].id,
          to: nodes[j].id,
          style: { ...EDGE_STYLE },
          anchorFrom: null,
          anchorTo: null,
        });
      }
    }
  }
  const groups = [];
  for (let k = 0; k < g; k++) {
    const first = Math.floor((k * n) / g);
    groups.push({
      id: uuid(0x300000 + k),
      projectId,
      name: `Gruppo ${k + 1}`,
      nodeIds: [0, 1, cols, cols + 1].map((d) => nodes[Math.min(n - 1, first + d)].id),
      color: '200,169,110',
      createdAt: 1,
    });
  }
  const project = {
    id: projectId,
    name: `Print bench ${n}`,
    createdAt: 1,
    updatedAt: 1,
    viewport: { panX: 0, panY: 0, zoom: 1 },
    splitRatio: 0.3,
  };
  return { format: 'tramelot', version: 1, project, documents: [], nodes, edges, groups };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x >= 100 ? x.toFixed(0) : x.toFixed(1)} ms`;

const root = tempDir('tramelot-bench-print-');
const app = await startApp();
try {
  await waitUntil(() => app.exec(() => !document.getElementById('splash')), { timeout: 20000, message: 'the splash' });
  await app.exec((dir) => localStorage.setItem('tramelot.projectsDir', dir), root);
  const files = BOARDS.map(([n, g], i) => board(n, g, 11 + i));
  for (const data of files) {
    fs.mkdirSync(path.join(root, data.project.name, 'pdf'), { recursive: true });
    fs.writeFileSync(path.join(root, data.project.name, 'project.json'), JSON.stringify(data));
  }
  console.log('Print: generated boards in the real application (Xvfb), median of 5 rounds');
  for (const data of files) {
    const r = await app.run(
      async (id, rounds) => {
        const mod = (name) => import(new URL(`app/${name}`, location.href).href);
        const store = await mod('store.js');
        await store.projects.list();
        await (await mod('main/screens.js')).openProject(id);
        await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        const { boardForPrint } = await mod('main/print.js');
        const { buildPrintSvg, printMarkup, withDrawnHeights } = await mod('print.js');
        const out = { gather: [], build: [], mount: [], copy: [] };
        let size = 0;
        for (let i = 0; i < rounds; i++) {
          let t = performance.now();
          const b = withDrawnHeights(boardForPrint());
          out.gather.push(performance.now() - t);
          t = performance.now();
          const image = buildPrintSvg(b);
          out.build.push(performance.now() - t);
          t = performance.now();
          const el = document.createElement('div');
          el.innerHTML = printMarkup(image);
          out.mount.push(performance.now() - t);
          size = el.getElementsByTagName('*').length;
          // The floor: as many plain boxes holding the same texts, 220 wide, laid out once.
          t = performance.now();
          const plain = document.createElement('div');
          plain.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;font:13px/1.45 var(--sans)';
          for (const n of b.nodes) {
            const box = document.createElement('div');
            box.style.cssText = 'width:196px;white-space:pre-wrap';
            box.textContent = n.record.text;
            plain.append(box);
          }
          document.body.append(plain);
          for (const box of plain.children) box.offsetHeight;
          plain.remove();
          out.copy.push(performance.now() - t);
        }
        return { ...out, size };
      },
      data.project.id,
      ROUNDS,
    );
    const n = data.nodes.length;
    const [gather, build, mount, copy] = [r.gather, r.build, r.mount, r.copy].map(median);
    console.log(
      `  ${String(n).padStart(5)} nodes, ${data.edges.length} edges, ${data.groups.length} groups (${r.size} elements):` +
        ` gather ${ms(gather)}, buildPrintSvg ${ms(build)}, mount ${ms(mount)};` +
        ` all three ${ms(gather + build + mount)} = ${((gather + build + mount) / copy).toFixed(2)}× laying out as many plain boxes of the same texts (${ms(copy)})`,
    );
  }
} finally {
  await app.close();
  fs.rmSync(root, { recursive: true, force: true });
}

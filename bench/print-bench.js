// Printing in the real application, on generated boards of 1,000 and 5,000 nodes (texts of 5–40
// words, edges between near neighbours, 50 and 250 groups of four), timed in the page:
//   gather  the board as printing reads it (records, drawn edges, selection) with the drawn
//           height of each node, laid out in one pass;
//   build   buildPrintSvg, the image as a plain tree;
//   mount   the tree turned into elements (its markup, parsed);
// against laying out as many plain boxes of the same texts once, the floor of any print of them. Ratios are measured side by side in one run; nothing passes or fails on a time.
import {
  GROUPED_BOARDS,
  gridNodes,
  groupRecord,
  median,
  ms,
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
const ROUNDS = 5;

/** A project file with n nodes, about 1.5 n edges and g groups of four neighbours. */
function board(n, g, seed) {
  const rnd = random(seed);
  const id = uuid(0xe00000 + n);
  const cols = Math.ceil(Math.sqrt(n));
  // One node in seven holds a list, one in five is tinted.
  const nodes = gridNodes(id, n, rnd, {
    pdfEvery: 0,
    cell: [300, 260],
    jitter: 0,
    dress: (node, i) => ({
      ...node,
      text: i % 7 === 0 ? `• ${node.text}\n• ${node.text.slice(0, 30)}` : node.text,
      style: i % 5 === 0 ? { ...node.style, bg: 'rgba(91,141,217,.16)', fg: '#5b8dd9' } : node.style,
    }),
  });
  const groups = Array.from({ length: g }, (_, k) => {
    const first = Math.floor((k * n) / g);
    const ids = [0, 1, cols, cols + 1].map((d) => nodes[Math.min(n - 1, first + d)].id);
    return groupRecord(id, k, ids, { name: `Gruppo ${k + 1}`, color: '200,169,110' });
  });
  return projectFile({
    id,
    name: `Print bench ${n}`,
    viewport: { panX: 0, panY: 0, zoom: 1 },
    nodes,
    edges: nearEdges(id, nodes, 1.5 * n),
    groups,
  });
}

const { app, root } = await startBench('print');
try {
  const files = BOARDS.map(([n, g], i) => board(n, g, 11 + i));
  writeProjects(root, files);
  console.log('Print: generated boards in the real application (Xvfb), median of 5 rounds');
  for (const data of files) {
    await openInPage(app, data.project.id);
    const r = await app.run(async (rounds) => {
      const mod = window.__mod;
      const { boardForPrint } = await mod('main/print.js');
      const { buildPrintSvg, printMarkup, withDrawnHeights } = await mod('print.js');
      const out = { gather: [], build: [], mount: [], copy: [] };
      let size = 0;
      for (let i = 0; i < rounds; i++) {
        let t = performance.now();
        const b = await withDrawnHeights(boardForPrint());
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
    }, ROUNDS);
    const n = data.nodes.length;
    const [gather, build, mount, copy] = [r.gather, r.build, r.mount, r.copy].map(median);
    console.log(
      `  ${String(n).padStart(5)} nodes, ${data.edges.length} edges, ${data.groups.length} groups (${r.size} elements):` +
        ` gather ${ms(gather)}, buildPrintSvg ${ms(build)}, mount ${ms(mount)};` +
        ` all three ${ms(gather + build + mount)} = ${((gather + build + mount) / copy).toFixed(2)}× laying out as many plain boxes of the same texts (${ms(copy)})`,
    );
  }
} finally {
  await stopBench(app, root);
}

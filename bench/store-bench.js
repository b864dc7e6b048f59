// Serialising, writing and loading back a large project through the store, against plain
// file writes and reads of the same bytes, measured side by side in one run.
// The host is stood in for by a bridge that does the same file work with node:fs.
//
//   node bench/store-bench.js [runs]

import {
  mkdtempSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  renameSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import * as store from '../src/app/store.js';
import { newProject, newNode, newEdge, newGroup, newSourceRef } from '../src/app/model.js';
import { toJSONText } from '../src/app/serialize.js';

const NODES = 1000;
const EDGES = 1500;
const GROUPS = 50;
const RUNS = Number(process.argv[2]) || 7;

const root = mkdtempSync(join(tmpdir(), 'tramelot-bench-'));

// The file work of the host's commands, synchronous as the host runs them.
const commands = {
  list_projects() {
    const out = [];
    for (const slug of readdirSync(root)) {
      try {
        const data = JSON.parse(readFileSync(join(root, slug, 'project.json'), 'utf8'));
        const { project } = data;
        out.push({
          slug,
          id: project.id,
          name: project.name,
          updatedAt: project.updatedAt,
          docCount: data.documents?.length ?? 0,
          nodeCount: data.nodes?.length ?? 0,
        });
      } catch {
        // not a project
      }
    }
    return out.sort((a, b) => b.updatedAt - a.updatedAt);
  },
  create_project({ name }) {
    mkdirSync(join(root, name, 'pdf'), { recursive: true });
    return name;
  },
  read_project: ({ slug }) => readFileSync(join(root, slug, 'project.json'), 'utf8'),
  write_project({ slug, json }) {
    const file = join(root, slug, 'project.json');
    writeFileSync(`${file}.tmp`, json);
    renameSync(`${file}.tmp`, file);
    return null;
  },
  delete_project({ slug }) {
    rmSync(join(root, slug), { recursive: true, force: true });
    return null;
  },
};

globalThis.tramelotHost = { core: { invoke: async (command, args) => commands[command](args) } };
const prefs = new Map([['tramelot.projectsDir', root]]);
globalThis.localStorage = {
  getItem: (k) => prefs.get(k) ?? null,
  setItem: (k, v) => prefs.set(k, String(v)),
  removeItem: (k) => prefs.delete(k),
};

const words = 'causa effetto rivoluzione trattato economia città potere riforma crisi società'.split(' ');
const sentence = (i, n) => Array.from({ length: n }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ');

function buildRecords(projectId) {
  const nodes = [];
  for (let i = 0; i < NODES; i++) {
    const source =
      i % 2 === 0
        ? newSourceRef(
            '6a1d2b3c-4e5f-4a6b-8c7d-9e0f1a2b3c4d',
            1 + (i % 40),
            [
              { x: 72.5, y: 100 + i * 0.37, w: 410.25, h: 11.8 },
              { x: 72.5, y: 112 + i * 0.37, w: 233.1, h: 11.8 },
            ],
            sentence(i, 18),
          )
        : null;
    const node = newNode(projectId, {
      x: (i % 40) * 260.5,
      y: Math.floor(i / 40) * 130.25,
      text: sentence(i, 24),
      source,
    });
    nodes.push(node);
  }
  const edges = [];
  for (let i = 0; i < EDGES; i++) edges.push(newEdge(projectId, nodes[i % NODES].id, nodes[(i * 7 + 1) % NODES].id));
  const groups = [];
  for (let g = 0; g < GROUPS; g++)
    groups.push(
      newGroup(
        projectId,
        nodes.slice(g * 20, g * 20 + 5).map((n) => n.id),
        `Gruppo ${g}`,
      ),
    );
  return { nodes, edges, groups };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function time(fn) {
  const t = performance.now();
  await fn();
  return performance.now() - t;
}

const results = { put: [], flush: [], serialise: [], load: [], plainWrite: [], plainRead: [] };
let size = 0;

for (let run = 0; run < RUNS; run++) {
  store._resetForTests();
  const project = newProject(`Bench ${run}`);
  await store.projects.add(project);
  const { nodes, edges, groups } = buildRecords(project.id);

  results.put.push(
    await time(async () => {
      for (const n of nodes) await store.nodes.put(n);
      for (const e of edges) await store.edges.put(e);
      for (const g of groups) await store.groups.put(g);
    }),
  );
  // Serialise and write through the queue, as the write-behind timer would.
  results.flush.push(await time(() => store.flushAll()));

  const file = join(root, `Bench ${run}`, 'project.json');
  const text = readFileSync(file, 'utf8');
  size = statSync(file).size;
  const data = JSON.parse(text);
  results.serialise.push(await time(() => toJSONText(data)));
  results.plainWrite.push(
    await time(() => {
      writeFileSync(join(root, 'plain.tmp'), text);
      renameSync(join(root, 'plain.tmp'), join(root, 'plain.json'));
    }),
  );
  results.plainRead.push(await time(() => JSON.parse(readFileSync(join(root, 'plain.json'), 'utf8'))));

  // Load back from disk into a fresh store: list, read, parse, maps.
  store._resetForTests();
  results.load.push(
    await time(async () => {
      const loaded = await store.nodes.listByProject(project.id);
      if (loaded.length !== NODES) throw new Error(`loaded ${loaded.length} nodes`);
    }),
  );
  await store.projects.remove(project.id);
}

rmSync(root, { recursive: true, force: true });

const ms = (x) => `${x.toFixed(2)} ms`;
const m = Object.fromEntries(Object.entries(results).map(([k, v]) => [k, median(v)]));
console.log(
  `project: ${NODES} nodes, ${EDGES} edges, ${GROUPS} groups; project.json ${(size / 1024).toFixed(1)} KiB (${size} bytes)`,
);
console.log(`medians of ${RUNS} runs:`);
console.log(`  ${NODES + EDGES + GROUPS} puts into the cache     ${ms(m.put)}`);
console.log(`  serialise only (text form)      ${ms(m.serialise)}`);
console.log(
  `  flushAll: serialise + write     ${ms(m.flush)}   plain write of the same text ${ms(m.plainWrite)}   ratio ${(m.flush / m.plainWrite).toFixed(2)}`,
);
console.log(
  `  load back: list + read + maps   ${ms(m.load)}   plain read + parse           ${ms(m.plainRead)}   ratio ${(m.load / m.plainRead).toFixed(2)}`,
);

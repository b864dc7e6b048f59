// Who may import whom in src/app: data flows one way (views → main → store → host), and pure
// files stay free of the page, so they can be tested and reused without one. Read from the
// import lines of every module.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const APP = resolve(dirname(fileURLToPath(import.meta.url)), '../../src/app');

// Files that touch neither the page nor the host: geometry, text rules, history, the file format,
// static markup and texts. A file named here that does not exist yet is simply not checked.
const PURE = new Set([
  'constants.js',
  'model.js',
  'geometry.js',
  'plaindata.js',
  'serialize.js',
  'jsoncanvas.js',
  'history.js',
  'review.js',
  'home/format.js',
  'home/records.js',
  'store/copies.js',
  'canvas/space.js',
  'canvas/lists.js',
  'canvas/layout.js',
  'canvas/nodestyle.js',
  'canvas/picturesize.js',
  'canvas/edgestyle.js',
  'canvas/cull.js',
  'canvas/noderegistry.js',
  'canvas/dwell.js',
  'canvas/ghostplace.js',
  'canvas/edgepath.js',
  'canvas/overviewrules.js',
  'canvas/marqueebox.js',
  'canvas/groupbox.js',
  'pdf/space.js',
  'pdf/column.js',
  'pdf/findtext.js',
  'pdf/marks.js',
  'pdf/scanned.js',
  'ui/icons.js',
  'ui/inspectoricons.js',
  'ui/findfield.js',
  'main/helpcontent.js',
  'main/snapshots.js',
  'main/undopoints.js',
  'main/searchtext.js',
  'printcolor.js',
  'printsvg.js',
  'printtiles.js',
  'printpages.js',
  'imagesvg.js',
  'pngencode.js',
  'pngdeflate.js',
  'main/pasterules.js',
]);

/** Source text without comments: what the file does, not what it says. */
const code = (file) =>
  readFileSync(join(APP, file), 'utf8')
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\/\/.*$/gm, '');

/**
 * The modules a source text imports: static imports, re-exports, side-effect and dynamic imports
 * with a literal specifier.
 * @param {string} text
 * @returns {string[]} specifiers in order of appearance
 */
export function importSpecifiers(text) {
  const code = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  const found = [];
  const patterns = [
    /^\s*(?:import|export)\b[^;'"]*?\bfrom\s*['"]([^'"]+)['"]/gm,
    /^\s*import\s*['"]([^'"]+)['"]/gm,
    /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g,
  ];
  for (const pattern of patterns) {
    for (const m of code.matchAll(pattern)) found.push({ at: m.index, name: m[1] });
  }
  return found.sort((a, b) => a.at - b.at).map((f) => f.name);
}

function modules(dir = APP) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...modules(path));
    else if (entry.name.endsWith('.js')) out.push(relative(APP, path).split('\\').join('/'));
  }
  return out.sort();
}

/** Every import edge inside the application: [importer, imported], both relative to src/app. */
function importGraph() {
  const edges = [];
  for (const file of modules()) {
    const text = readFileSync(join(APP, file), 'utf8');
    for (const name of importSpecifiers(text)) {
      if (!name.startsWith('.')) continue; // bare specifiers: none in the app, vendor files load by path
      const target = relative(APP, resolve(APP, dirname(file), name))
        .split('\\')
        .join('/');
      if (target.startsWith('..') || target.startsWith('vendor/') || target.startsWith('../vendor/')) continue;
      edges.push([file, target]);
    }
  }
  return edges;
}

const folder = (file) => (file.includes('/') ? file.slice(0, file.indexOf('/')) : '');
const isPure = (file) => PURE.has(file);

// [rule, who it binds, what they may import]; every rule holds for every importer it binds.
const RULES = [
  ['pure files import only pure files', isPure, (t) => isPure(t)],
  ['the bridge imports only pure files', (f) => f === 'fsapi.js', (t) => isPure(t)],
  [
    'the store imports only the bridge, pure files and its own folder (never export.js)',
    (f) => f === 'store.js' || folder(f) === 'store',
    (t) => isPure(t) || t === 'fsapi.js' || folder(t) === 'store',
  ],
  ['ui/ imports only pure files and ui/', (f) => folder(f) === 'ui', (t) => isPure(t) || folder(t) === 'ui'],
  [
    'canvas/ imports only pure files and canvas/',
    (f) => folder(f) === 'canvas',
    (t) => isPure(t) || folder(t) === 'canvas',
  ],
  ['pdf/ imports only pure files and pdf/', (f) => folder(f) === 'pdf', (t) => isPure(t) || folder(t) === 'pdf'],
  [
    'only the controller imports the controller',
    (f) => f !== 'main.js' && folder(f) !== 'main',
    (t) => folder(t) !== 'main',
  ],
];

describe('import rules', () => {
  const graph = importGraph();

  it('reads every form of import line', () => {
    const text = [
      'import { a,',
      "  b } from './multi.js';",
      "export { c } from '../re.js';",
      "export * from './star.js';",
      "import './side.js';",
      "// import { no } from './commented.js';",
      "const m = await import('./lazy.js');",
      'const s = \'import x from "./in-a-string.js"\';',
    ].join('\n');
    assert.deepEqual(importSpecifiers(text), ['./multi.js', '../re.js', './star.js', './side.js', './lazy.js']);
    // The graph is not empty by accident: the store's facade is seen importing its parts.
    assert.ok(graph.some(([from, to]) => from === 'store.js' && to === 'store/cache.js'));
  });

  for (const [name, who, allowed] of RULES) {
    it(name, () => {
      const broken = graph.filter(([from, to]) => who(from) && !allowed(to)).map(([from, to]) => `${from} → ${to}`);
      assert.deepEqual(broken, []);
    });
  }

  it('pure files reach neither the page nor the host', () => {
    const touching = [...PURE]
      .filter((file) => modules().includes(file))
      .filter((file) => /\b(document|window|localStorage|tramelotHost|navigator)\b/.test(code(file)));
    assert.deepEqual(touching, []);
  });

  it('every file that could be pure is named pure, so the rules above bind it', () => {
    const imports = (file) => graph.filter(([from]) => from === file).map(([, to]) => to);
    const unnamed = modules().filter(
      (file) =>
        !PURE.has(file) &&
        // The page in all its forms: elements (made, or handed over and marked), frames, workers,
        // the network.
        !/\b(document|window|self|localStorage|tramelotHost|navigator|Element|HTMLElement|classList|requestAnimationFrame|Worker|fetch)\b/.test(
          code(file),
        ) &&
        !/\bimport\s*\(/.test(code(file)) &&
        imports(file).every((t) => PURE.has(t)),
    );
    assert.deepEqual(unnamed, []);
  });

  it('main.js imports only the start-up', () => {
    const imported = graph.filter(([from]) => from === 'main.js').map(([, to]) => to);
    assert.deepEqual([...new Set(imported)], ['main/startup.js']);
  });
});

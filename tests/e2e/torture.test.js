// Kill torture: the real application edits a project through its store without pause while the
// test kills it with SIGKILL at random moments. After every kill project.json must parse, hold a
// state the page had reached as a whole (never half of one edit and half of another), and lose
// nothing that had been quiet for longer than the write-behind period plus one write.
//
// The edits are a deterministic sequence: state k is step 1 … k applied to the seeded project, so
// the test can rebuild any state by itself and compare it with the file, record for record and
// in order. A marker node carries k.
//
//   TRAMELOT_TORTURE_KILLS=200 node --test --test-timeout=0 tests/e2e/torture.test.js
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { descendants, processName, startApp, tempDir, waitUntil } from './harness.js';

const KILLS = Number(process.env.TRAMELOT_TORTURE_KILLS) || 10;
const ATTESA = 400; // the store's quiet period
const ONE_WRITE = 350; // time allowed for one write of this small project, with the timer's slack
const PROJECT_ID = '7a3c2f10-5b6e-4d8a-9c1f-2e4b6a8d0c13';
const SLUG = 'Tortura';

/**
 * Step k of the edit sequence, applied in place to a state {projectId, nodes, edges, groups}
 * (Maps from id to plain record, in insertion order, as the store keeps them). Self-contained:
 * its source is sent into the page and run there too.
 */
function step(s, k) {
  const rnd = (n) => {
    let x = (Math.imul(k, 2654435761) ^ Math.imul(n + 1, 40503)) >>> 0;
    x ^= x >>> 15;
    x = Math.imul(x, 2246822507) >>> 0;
    x ^= x >>> 13;
    x = Math.imul(x, 3266489909) >>> 0;
    return (x ^ (x >>> 16)) >>> 0;
  };
  const P = s.projectId;
  const ids = [...s.nodes.keys()].filter((id) => id !== 'marker');
  const pick = (n) => ids[rnd(n) % ids.length];
  const op = rnd(0) % 12;
  if (ids.length < 4 || (op < 3 && ids.length < 40)) {
    s.nodes.set(`n${k}`, {
      id: `n${k}`,
      projectId: P,
      x: rnd(1) % 2000,
      y: rnd(2) % 1400,
      w: 220,
      h: 90,
      text: `nota ${k}`,
      source: null,
      image: null,
      style: { bg: 'var(--bg3)', bold: rnd(3) % 2 === 0 },
    });
  } else if (op < 6) {
    const id = pick(4);
    s.nodes.set(id, { ...s.nodes.get(id), x: rnd(5) % 2000, y: (rnd(6) % 1400) + 0.5 });
  } else if (op < 7) {
    const id = pick(7);
    s.nodes.delete(id);
    for (const [eid, e] of s.edges) if (e.from === id || e.to === id) s.edges.delete(eid);
    for (const [gid, g] of s.groups) {
      if (!g.nodeIds.includes(id)) continue;
      const nodeIds = g.nodeIds.filter((n) => n !== id);
      if (nodeIds.length < 2) s.groups.delete(gid);
      else s.groups.set(gid, { ...g, nodeIds });
    }
  } else if (op < 9) {
    const from = pick(8);
    const to = pick(9);
    if (from !== to) {
      s.edges.set(`e${k}`, {
        id: `e${k}`,
        projectId: P,
        from,
        to,
        style: { dash: 'solid', width: 1 + (rnd(10) % 4) },
        anchorFrom: null,
        anchorTo: null,
      });
    }
  } else if (op < 11) {
    const id = pick(11);
    s.nodes.set(id, { ...s.nodes.get(id), text: `${s.nodes.get(id).text.slice(0, 60)} ·${k} àè` });
  } else {
    const a = pick(12);
    const b = pick(13);
    const grouped = new Set([...s.groups.values()].flatMap((g) => g.nodeIds));
    if (a !== b && !grouped.has(a) && !grouped.has(b)) {
      s.groups.set(`g${k}`, {
        id: `g${k}`,
        projectId: P,
        name: `Gruppo ${k}`,
        nodeIds: [a, b],
        color: '91,141,217',
        createdAt: k,
      });
    }
  }
  s.nodes.set('marker', { ...s.nodes.get('marker'), text: String(k) });
}

function initialState() {
  const marker = {
    id: 'marker',
    projectId: PROJECT_ID,
    x: 0,
    y: 0,
    w: 220,
    h: 90,
    text: '0',
    source: null,
    image: null,
    style: {},
  };
  return { projectId: PROJECT_ID, nodes: new Map([['marker', marker]]), edges: new Map(), groups: new Map() };
}

/** States by k, rebuilt on the test's side and kept as the file would list them. */
const states = [];
function listsAt(k) {
  if (states.length === 0) states.push(initialState());
  while (states.length <= k) {
    const prev = states.at(-1);
    const next = {
      projectId: prev.projectId,
      nodes: new Map(prev.nodes),
      edges: new Map(prev.edges),
      groups: new Map(prev.groups),
    };
    step(next, states.length);
    states.push(next);
    // Only the lists are compared: keep the memory of a long run small.
    if (states.length > 2) states[states.length - 3] = null;
  }
  const s = states[k] ?? replay(k);
  return { nodes: [...s.nodes.values()], edges: [...s.edges.values()], groups: [...s.groups.values()] };
}
function replay(k) {
  const s = initialState();
  for (let i = 1; i <= k; i++) step(s, i);
  return s;
}

function seedProject(root) {
  const dir = path.join(root, SLUG);
  fs.mkdirSync(path.join(dir, 'pdf'), { recursive: true });
  const s = listsAt(0);
  const project = {
    id: PROJECT_ID,
    name: SLUG,
    createdAt: 1,
    updatedAt: 1,
    viewport: { panX: 0, panY: 0, zoom: 1 },
    splitRatio: 0.5,
  };
  fs.writeFileSync(
    path.join(dir, 'project.json'),
    JSON.stringify({ format: 'tramelot', version: 1, project, documents: [], ...s }, null, 2),
  );
}

// In the page: load the project through the store, then edit it for ever in bursts of steps
// with random gaps, logging the moment each state is complete in the store.
const EDITOR = `async (root, projectId) => {
  const step = ${step};
  localStorage.setItem('tramelot.projectsDir', root);
  const store = await import('/app/store.js');
  const keys = ['nodes', 'edges', 'groups'];
  const model = { projectId };
  const seen = {};
  for (const key of keys) {
    const held = await store[key].listByProject(projectId);
    model[key] = new Map(held.map((r) => [r.id, structuredClone(r)]));
    seen[key] = new Map(held.map((r) => [r.id, JSON.stringify(r)]));
  }
  let k = Number(model.nodes.get('marker').text);
  const loaded = k;
  const log = { edits: [] };
  window.__torture = { take() { const edits = log.edits; log.edits = []; return { edits, now: Date.now() }; } };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  (async () => {
    for (;;) {
      const burst = 1 + Math.floor(Math.random() * 25);
      for (let i = 0; i < burst; i++) {
        k += 1;
        step(model, k);
        for (const key of keys) {
          for (const id of [...seen[key].keys()]) {
            if (!model[key].has(id)) { await store[key].remove(id); seen[key].delete(id); }
          }
          for (const [id, r] of model[key]) {
            const text = JSON.stringify(r);
            if (seen[key].get(id) !== text) { await store[key].put(structuredClone(r)); seen[key].set(id, text); }
          }
        }
        log.edits.push([k, Date.now()]);
        await sleep(Math.random() < 0.3 ? 0 : Math.random() * 120);
      }
      await sleep(Math.random() < 0.5 ? Math.random() * 350 : 450 + Math.random() * 1200);
    }
  })();
  return loaded;
}`;

/** Whether a process runs; a zombie waiting for its parent to reap it does not. */
function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** A started application; a start that hangs or fails is tried again, twice at most. */
async function startWithRetries(figures) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await startApp({ sessionTimeout: 30000 });
    } catch (e) {
      figures.failedStarts += 1;
      if (attempt >= 3) throw e;
    }
  }
}

describe('kill torture', () => {
  let root;

  before(() => {
    root = tempDir('tramelot-e2e-torture-');
    seedProject(root);
  });

  after(() => {
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });

  test(`${KILLS} SIGKILLs while editing leave a whole, recent state in project.json`, async (t) => {
    const file = path.join(root, SLUG, 'project.json');
    // bounded: kills before which some state had been quiet long enough to have to be on disk
    // failedStarts: starts of the application that never came up (the machine's, not the store's)
    const figures = { kills: 0, bounded: 0, losses: 0, maxLostSteps: 0, steps: 0, lastK: 0, failedStarts: 0 };
    for (let i = 0; i < KILLS; i++) {
      const app = await startWithRetries(figures);
      let pid;
      try {
        const start = await app.run(EDITOR, root, PROJECT_ID);
        pid = app.pid;
        assert.equal(processName(pid), 'tramelot');
        const edits = [];
        let lastPoll = Date.now();
        const killAt = Date.now() + 300 + Math.random() * 3200;
        while (Date.now() < killAt) {
          const got = await app.exec(() => window.__torture.take());
          edits.push(...got.edits);
          lastPoll = got.now;
          await new Promise((r) => setTimeout(r, Math.min(25, Math.max(0, killAt - Date.now()))));
        }
        const family = descendants(pid);
        const T = Date.now();
        process.kill(pid, 'SIGKILL');
        await waitUntil(() => !alive(pid), { interval: 10, message: 'the killed app to go' });
        // WebKit's helpers notice their parent's end only after a while: they write no project
        // file, so end them now rather than wait.
        for (const p of family) if (alive(p)) process.kill(p, 'SIGKILL');

        // The file parses and is exactly one state of the sequence.
        const data = JSON.parse(fs.readFileSync(file, 'utf8'));
        const k = Number(data.nodes.find((n) => n.id === 'marker').text);
        const expected = listsAt(k);
        assert.deepEqual(
          { nodes: data.nodes, edges: data.edges, groups: data.groups },
          expected,
          `kill ${i}: state ${k} is whole`,
        );
        assert.ok(k >= start, `kill ${i}: the file went back from ${start} to ${k}`);

        // Every state followed by a quiet period that had ended, with one write's time, before the
        // kill is on disk (or a later one is).
        let safe = start;
        for (let j = 0; j < edits.length; j++) {
          const [ek, at] = edits[j];
          const quiet = (j + 1 < edits.length ? edits[j + 1][1] : lastPoll) - at;
          if (quiet >= ATTESA && at + ATTESA + ONE_WRITE <= T) safe = ek;
        }
        figures.kills += 1;
        if (safe > start) figures.bounded += 1;
        figures.steps += (edits.at(-1)?.[0] ?? start) - start;
        figures.lastK = k;
        if (k < safe) {
          figures.losses += 1;
          figures.maxLostSteps = Math.max(figures.maxLostSteps, safe - k);
        }
      } finally {
        app.driver = null; // its browser is gone: nothing to delete
        await app.close();
      }
    }
    t.diagnostic(`kill torture: ${JSON.stringify(figures)}`);
    assert.equal(
      figures.losses,
      0,
      `states lost in ${figures.losses} of ${figures.kills} kills (at most ${figures.maxLostSteps} steps)`,
    );
  });
});

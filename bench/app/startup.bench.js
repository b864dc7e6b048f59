// Start-up of the real application against a blank page in the same kind of web view
// (blank-view, built by scripts/bench.sh): time from process start to the document's first
// contentful paint, and the memory of the host, web and network processes once the first page
// has settled. Usage: node startup.bench.js <path of blank-view>
import fs from 'node:fs';
import path from 'node:path';
import { BINARY, descendants, processName, startApp } from '../../tests/e2e/harness.js';

const ROUNDS = 5;
const SETTLE_MS = 3000;
const floorBinary = path.resolve(process.argv[2] ?? 'build/bench-floor/blank-view');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Process start as wall-clock milliseconds: /proc gives it in clock ticks since boot (100 Hz
// here), and /proc/uptime read beside Date.now() places boot on the wall clock.
const TICK_MS = 10;
function processStartMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const bootMs = Date.now() - Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  return bootMs + startTicks * TICK_MS;
}

function memoryKb(pid) {
  const s = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return { rss: Number(s.match(/^Rss:\s+(\d+)/m)[1]), pss: Number(s.match(/^Pss:\s+(\d+)/m)[1]) };
}

// host: the program itself; web and network: WebKit's helpers under it (the sandbox's bwrap
// wrappers and anything else are counted under "other").
function roleOf(pid, hostPid) {
  if (pid === hostPid) return 'host';
  const name = processName(pid) ?? '';
  if (name.startsWith('WebKitWebProces')) return 'web';
  if (name.startsWith('WebKitNetworkPr')) return 'network';
  return 'other';
}

async function measure(binary) {
  const app = await startApp({ binary, wait: false });
  try {
    const pid = app.pid;
    const started = processStartMs(pid);
    const paint = await (async () => {
      for (let i = 0; i < 200; i++) {
        const p = await app.exec(() => {
          const e = performance.getEntriesByName('first-contentful-paint')[0];
          return e ? performance.timeOrigin + e.startTime : null;
        });
        if (p) return p;
        await sleep(50);
      }
      throw new Error(`${binary}: no first contentful paint`);
    })();
    await sleep(SETTLE_MS);
    const mem = {
      host: { rss: 0, pss: 0 },
      web: { rss: 0, pss: 0 },
      network: { rss: 0, pss: 0 },
      other: { rss: 0, pss: 0 },
    };
    for (const p of [pid, ...descendants(pid)]) {
      try {
        const m = memoryKb(p);
        const role = mem[roleOf(p, pid)];
        role.rss += m.rss;
        role.pss += m.pss;
      } catch {
        // a helper that ended meanwhile
      }
    }
    return { firstPaint: paint - started, mem };
  } finally {
    await app.close();
  }
}

const runs = { app: [], blank: [] };
// Interleaved, so that a machine busy for a while weighs on both alike.
for (let i = 0; i < ROUNDS; i++) {
  runs.blank.push(await measure(floorBinary));
  runs.app.push(await measure(BINARY));
}

const first = (k) => median(runs[k].map((r) => r.firstPaint));
const mem = (k, role, field) => median(runs[k].map((r) => r.mem[role][field]));
const total = (k, field) => median(runs[k].map((r) => Object.values(r.mem).reduce((s, m) => s + m[field], 0)));
const mbOf = (kb) => `${(kb / 1024).toFixed(0)} MB`.padStart(7);
const ratio = (a, b) => `${(a / b).toFixed(2)}×`;

console.log(`start-up: median of ${ROUNDS} starts each, memory ${SETTLE_MS} ms after the first paint`);
console.log(
  `  first paint from process start   app ${first('app').toFixed(0)} ms   blank ${first('blank').toFixed(0)} ms   ratio ${ratio(first('app'), first('blank'))}`,
);
for (const role of ['host', 'web', 'network', 'other']) {
  const line = ['rss', 'pss']
    .map(
      (f) =>
        `${f.toUpperCase()} app ${mbOf(mem('app', role, f))} blank ${mbOf(mem('blank', role, f))} ${ratio(mem('app', role, f), mem('blank', role, f) || 1)}`,
    )
    .join('   ');
  console.log(`  ${role.padEnd(8)} ${line}`);
}
console.log(
  `  total    RSS app ${mbOf(total('app', 'rss'))} blank ${mbOf(total('blank', 'rss'))} ${ratio(total('app', 'rss'), total('blank', 'rss'))}   PSS app ${mbOf(total('app', 'pss'))} blank ${mbOf(total('blank', 'pss'))} ${ratio(total('app', 'pss'), total('blank', 'pss'))}`,
);

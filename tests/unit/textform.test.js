// The bytes of project.json made in the worker against those made on the page: the worker gets a
// structured copy of the object, so anything the copy changes would change the file. The worker
// here runs the real worker module, with messages copied both ways as a browser copies them.
import { describe, it, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { holdsBlob, toJSONBytes, toJSONText } from '../../src/app/serialize.js';
import { ANSWER_TIMEOUT, projectBytes, resetWorker } from '../../src/app/store/textform.js';

const SHELL = new URL('../../src/app/store/textform.worker.js', import.meta.url).href;
const text = (bytes) => new TextDecoder('utf-8', { fatal: true }).decode(bytes);
const tick = () => new Promise((r) => setTimeout(r, 0));

let loads = 0;
let workers = [];

/** A worker that runs the worker module in this thread. */
class ShellWorker extends EventTarget {
  constructor(url, options) {
    super();
    assert.equal(options?.type, 'module');
    workers.push(this);
    this.received = 0;
    this.terminated = false;
    const scope = {
      postMessage: (message, transfer) => {
        const data = structuredClone(message, { transfer });
        setTimeout(() => !this.terminated && this.dispatchEvent(new MessageEvent('message', { data })), 0);
      },
    };
    this.scope = scope;
    globalThis.self = scope;
    this.loaded = import(`${url.href ?? url}?load=${++loads}`);
  }
  postMessage(message) {
    const data = structuredClone(message); // throws on what cannot be copied, as a browser does
    this.received++;
    this.loaded.then(() => setTimeout(() => !this.terminated && this.scope.onmessage({ data }), 0));
  }
  terminate() {
    this.terminated = true;
  }
}

/** A worker whose module never loads: it reports an error and nothing else. */
class BrokenWorker extends EventTarget {
  constructor() {
    super();
    workers.push(this);
    this.received = 0;
    setTimeout(() => this.dispatchEvent(new Event('error')), 5);
  }
  postMessage() {
    this.received++;
  }
  terminate() {}
}

class Stamp {
  toJSON(key) {
    return { stamp: key };
  }
}

// Every case the text form treats specially, in a project's shape (its documents without their
// PDF bytes, as the store writes them).
const record = () => ({
  format: 'tramelot',
  version: 1,
  savedAt: new Date(0),
  project: { id: 'p', name: 'Però — “Biologia” 🧬', note: undefined, 7: 'sette', '': 'vuoto' },
  documents: [{ id: 'd', name: 'Dispensa.pdf', lone: '\ud800', pair: '\ud83e\uddec' }],
  nodes: [
    {
      id: 'n',
      text: 'caffè ☕ \u0000 \u2028 "virgolette" \\ 𝔸',
      x: -0,
      y: NaN,
      w: Infinity,
      h: -Infinity,
      z: 0.1 + 0.2,
      big: 1e21,
      tiny: 5e-324,
      style: { fill: { color: '#fff', alpha: undefined }, border: [1, undefined, null, -0, () => 1] },
      extra: undefined,
      onClick() {},
      boxed: [new Number(3), new String('s'), new Boolean(false)],
      stamp: new Stamp(),
      holes: [1, , 3],
    },
  ],
  edges: [],
  groups: [{ id: 'g', members: ['n'], style: { label: { size: 12, font: 'DM Sans' } } }],
});

beforeEach(() => {
  workers = [];
  resetWorker();
});
afterEach(() => {
  resetWorker();
  delete globalThis.Worker;
  delete globalThis.self;
});

describe('project text made in the worker', () => {
  it('is byte for byte the text made on the page', async () => {
    globalThis.Worker = ShellWorker;
    const bytes = await projectBytes(record());
    assert.equal(workers[0].received, 1, 'made in the worker');
    assert.equal(text(bytes), text(toJSONBytes(record())));
    assert.deepEqual(bytes, toJSONBytes(record()));
    const written = text(bytes);
    assert.equal(written, toJSONText(record()));
    // What the text form promises, seen in the file.
    assert.match(written, /"name": "Però — “Biologia” 🧬"/);
    assert.match(written, /"x": 0,\n {6}"y": null,\n {6}"w": null,\n {6}"h": null,\n {6}"z": 0.30000000000000004/);
    assert.match(written, /"border": \[\n {10}1,\n {10}null,\n {10}null,\n {10}0,\n {10}null\n {8}\]/);
    // A lone surrogate has no UTF-8 form: written as U+FFFD, which the host reads back.
    assert.match(written, /"lone": "\\ufffd",\n {6}"pair": "🧬"/);
    assert.match(written, /"stamp": \{\n {8}"stamp": "stamp"\n {6}\}/);
    assert.doesNotMatch(written, /note|extra|alpha|onClick/);
    assert.ok(!written.endsWith('\n'));
  });

  it('answers each request with its own object, in order, from one worker', async () => {
    globalThis.Worker = ShellWorker;
    const objects = Array.from({ length: 5 }, (_, i) => ({ i, text: 'è'.repeat(i) }));
    const answers = await Promise.all(objects.map((o) => projectBytes(o)));
    assert.deepEqual(answers.map(text), objects.map(toJSONText));
    assert.equal(workers.length, 1);
  });

  it('is made on the page when the worker cannot help, and never lost', async () => {
    // No workers at all (as here under node).
    assert.equal(text(await projectBytes(record())), toJSONText(record()));

    // A Blob anywhere: compact text would write it {}, so the page makes this one and drops it.
    resetWorker();
    globalThis.Worker = ShellWorker;
    const withBlob = { ...record(), documents: [{ id: 'd', blob: new Blob(['%PDF']) }], deep: [[{ b: new Blob([]) }]] };
    assert.ok(holdsBlob(withBlob) && !holdsBlob(record()));
    const written = text(await projectBytes(withBlob));
    assert.equal(written, toJSONText(withBlob));
    assert.doesNotMatch(written, /blob|"b"/);
    assert.equal(text(await projectBytes({ a: 1 })), '{\n  "a": 1\n}');
    assert.equal(workers.length, 1);
    assert.equal(workers[0].received, 1, 'only the second went to the worker');

    // A worker whose module fails to load: what waited for it is made on the page, and the
    // page stops asking it.
    resetWorker();
    globalThis.Worker = BrokenWorker;
    const waiting = [projectBytes({ b: 2 }), projectBytes(record())];
    assert.deepEqual((await Promise.all(waiting)).map(text), ['{\n  "b": 2\n}', toJSONText(record())]);
    await tick();
    assert.equal(text(await projectBytes({ c: 3 })), '{\n  "c": 3\n}');
    assert.equal(workers.length, 2, 'no new worker after the failure');
    assert.equal(workers[1].received, 2);
  });

  it('is made on the page when a loaded worker stops answering', async (t) => {
    globalThis.Worker = class SilentWorker extends ShellWorker {
      postMessage(message) {
        if (this.received === 0) return super.postMessage(message);
        this.received++; // answered once, then never a word again
      }
    };
    assert.equal(text(await projectBytes({ a: 1 })), '{\n  "a": 1\n}');
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const waiting = projectBytes(record());
    t.mock.timers.tick(ANSWER_TIMEOUT - 1);
    let done = false;
    waiting.then(() => (done = true));
    await Promise.resolve();
    assert.equal(done, false, 'still waiting just before the time is up');
    t.mock.timers.tick(1);
    assert.equal(text(await waiting), toJSONText(record()));
    assert.equal(workers[0].terminated, true);
    assert.equal(text(await projectBytes({ d: 4 })), '{\n  "d": 4\n}', 'the page goes on alone');
    assert.equal(workers[0].received, 2);
  });

  it('fails as the page would for an object with no text form', async () => {
    globalThis.Worker = ShellWorker;
    const cyclic = { name: 'a' };
    cyclic.self = cyclic;
    await assert.rejects(projectBytes(cyclic), TypeError);
    await assert.rejects(projectBytes({ n: 10n }), TypeError);
    assert.equal(text(await projectBytes({ ok: true })), '{\n  "ok": true\n}', 'the worker still answers');
  });
});

// Drives the real build/tramelot through WebKitWebDriver on a private Xvfb display.
//
//   const app = await startApp();          // fresh, isolated data folder
//   await app.invoke('list_projects', { root });
//   await app.run(async (x) => x + 1, 41); // async function in the page
//   await app.restart();                   // same data folder, new process
//   await app.close();                     // in after()
//
// The browser process inherits WebKitWebDriver's environment, so each app gets its own driver
// process (a few milliseconds to start) whose HOME and XDG folders point into the app's temp
// folder; restart() reuses that driver, so the data folder survives.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import webdriver from 'selenium-webdriver';
import http from 'selenium-webdriver/http/index.js';

const { WebDriver, Capabilities } = webdriver;

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BINARY = path.resolve(process.env.TRAMELOT_BINARY ?? path.join(ROOT, 'build/tramelot'));
export const FIXTURES = path.join(ROOT, 'tests/fixtures');
export const APP_URL = 'tramelot://app/index.html';

const children = new Set();

// Whatever way this process ends, it takes Xvfb, the drivers and the apps under them along.
function killAll() {
  for (const c of children) {
    for (const pid of descendants(c.pid).reverse()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // already gone
      }
    }
    c.kill('SIGKILL');
  }
}
process.on('exit', killAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    killAll();
    process.exit(128 + os.constants.signals[signal]);
  });
}

function track(child) {
  children.add(child);
  child.once('exit', () => children.delete(child));
  return child;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls `fn` until it returns a truthy value; throws `message` after `timeout` ms. */
export async function waitUntil(fn, { timeout = 10000, interval = 50, message = 'a condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${message}${last ? `: ${last.message}` : ''}`);
    await sleep(interval);
  }
}

/** A fresh temp folder; removed by the caller (App.close does it for its own). */
export function tempDir(prefix = 'tramelot-e2e-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

let displayPromise;

/**
 * One Xvfb per test process, 1280 × 1024 so that the 1280 × 800 window fits. Set
 * TRAMELOT_E2E_DISPLAY (e.g. ":0") to watch the tests on a real display instead.
 */
export function display() {
  if (process.env.TRAMELOT_E2E_DISPLAY) return Promise.resolve(process.env.TRAMELOT_E2E_DISPLAY);
  displayPromise ??= new Promise((resolve, reject) => {
    const xvfb = track(
      spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
        stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
      }),
    );
    let out = '';
    let err = '';
    xvfb.stderr.on('data', (d) => (err += d));
    xvfb.stdio[3].on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      // From here on Xvfb must not keep the test process alive: the exit handler stops it.
      xvfb.stdio[3].destroy();
      xvfb.stderr.destroy();
      xvfb.unref();
      resolve(`:${out.trim()}`);
    });
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${err.trim()}`)));
  });
  return displayPromise;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function childrenOf(pid) {
  const out = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      // The command name sits in parentheses and may hold spaces: fields follow the last ')'.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) out.push(Number(d));
    } catch {
      // the process ended while we looked
    }
  }
  return out;
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Descendants of `pid` (children first), e.g. the app under the driver, then WebKit's helpers. */
export function descendants(pid) {
  const all = [];
  const queue = [pid];
  while (queue.length) {
    for (const c of childrenOf(queue.shift())) {
      all.push(c);
      queue.push(c);
    }
  }
  return all;
}

/** The command name of a process, as in /proc/<pid>/comm (15 characters at most). */
export function processName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
}

// Values that cross WebDriver as JSON: bytes travel as base64 inside a tagged object, so that
// tests can pass Buffers in and get Buffers back.
const BYTES_TAG = '__tramelotBytes';

function encodeBytes(value) {
  if (value instanceof Uint8Array) return { [BYTES_TAG]: Buffer.from(value).toString('base64') };
  if (Array.isArray(value)) return value.map(encodeBytes);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, encodeBytes(v)]));
  }
  return value;
}

function decodeBytes(value) {
  if (Array.isArray(value)) return value.map(decodeBytes);
  if (value && typeof value === 'object') {
    if (typeof value[BYTES_TAG] === 'string') return Buffer.from(value[BYTES_TAG], 'base64');
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, decodeBytes(v)]));
  }
  return value;
}

// Page side of the same codec, inlined into every run(); kept small and dependency-free.
const PAGE_CODEC = `
  const TAG = ${JSON.stringify(BYTES_TAG)};
  const dec = (v) => {
    if (Array.isArray(v)) return v.map(dec);
    if (v && typeof v === 'object') {
      if (typeof v[TAG] === 'string') return Uint8Array.from(atob(v[TAG]), (c) => c.charCodeAt(0));
      return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, dec(x)]));
    }
    return v;
  };
  const enc = (v) => {
    if (v instanceof Uint8Array) {
      let s = '';
      for (let i = 0; i < v.length; i += 0x8000) s += String.fromCharCode.apply(null, v.subarray(i, i + 0x8000));
      return { [TAG]: btoa(s) };
    }
    if (Array.isArray(v)) return v.map(enc);
    if (v && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype) {
      return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, enc(x)]));
    }
    return v;
  };`;

/** An error thrown in the page, carried back with its message (and name). */
export class PageError extends Error {
  constructor(message, name) {
    super(message);
    this.pageName = name;
  }
}

class App {
  /** @param {{dir: string, env: object, driverProcess: any, url: string, binary: string}} o */
  constructor(o) {
    Object.assign(this, o);
    /** @type {import('selenium-webdriver').WebDriver} */
    this.driver = null;
  }

  /** Folder that stands for the user's home: HOME, XDG data, cache and config all live in it. */
  get home() {
    return this.env.HOME;
  }

  /** The file from which the host answers its native folder and save dialogs. */
  get dialogAnswerFile() {
    return this.env.TRAMELOT_TEST_DIALOG;
  }

  /** Pid of the running build/tramelot (the driver's child), or null. */
  get pid() {
    const pids = childrenOf(this.driverProcess.pid).filter((p) => processName(p) !== null);
    return pids[0] ?? null;
  }

  async #session() {
    const caps = new Capabilities({
      'webkitgtk:browserOptions': { binary: this.binary, args: ['--automation'] },
    });
    // Straight to the W3C new-session command: Builder insists on a browserName, and the name
    // WebKitWebDriver would accept is whatever the host reports about itself.
    const executor = new http.Executor(new http.HttpClient(this.url));
    for (let attempt = 1; ; attempt++) {
      const driver = WebDriver.createSession(executor, caps);
      try {
        // A browser that exits at once (no display, say) leaves the session request hanging.
        const timeout = this.sessionTimeout;
        await (timeout
          ? Promise.race([
              driver.getSession(),
              sleep(timeout).then(() => {
                throw Object.assign(new Error(`no session within ${timeout} ms`), { noRetry: true });
              }),
            ])
          : driver.getSession());
        this.driver = driver;
        break;
      } catch (e) {
        // Right after a previous session ended the driver may still be releasing the old browser.
        if (e.noRetry || attempt >= 3) throw e;
        await sleep(300);
      }
    }
    await this.driver.manage().setTimeouts({ script: 120000 });
  }

  /** Starts the app (a new process) and, unless `wait` is false, waits for the loaded document. */
  async launch({ wait = true } = {}) {
    await this.#session();
    if (wait) await this.ready();
    return this;
  }

  /** Waits until the document has loaded and the bridge is in place. */
  async ready(timeout = 20000) {
    await waitUntil(
      () => this.exec(() => document.readyState === 'complete' && typeof window.tramelotHost === 'object'),
      { timeout, message: 'the document and its bridge' },
    );
  }

  /** Runs a synchronous script (a function or a function body as text) in the page. */
  exec(script, ...args) {
    return this.driver.executeScript(script, ...args);
  }

  /**
   * Runs `fn` (an async function, or its source text) in the page with `args` and returns its
   * value. Uint8Arrays/Buffers cross both ways; a rejection becomes a PageError with the page's
   * message.
   */
  async run(fn, ...args) {
    const src = `
      const done = arguments[arguments.length - 1];
      ${PAGE_CODEC}
      const args = dec(Array.prototype.slice.call(arguments, 0, -1));
      Promise.resolve()
        .then(() => (${fn}).apply(null, args))
        .then((value) => done({ ok: true, value: enc(value === undefined ? null : value) }),
              (e) => done({ ok: false, message: String(e && e.message !== undefined ? e.message : e),
                            name: e && e.name }));`;
    const r = await this.driver.executeAsyncScript(src, ...encodeBytes(args));
    if (!r || !r.ok) throw new PageError(r ? r.message : 'no answer from the page', r?.name);
    return decodeBytes(r.value);
  }

  /** `window.tramelotHost.core.invoke(command, args)` from the page. */
  invoke(command, args) {
    return this.run((c, a) => window.tramelotHost.core.invoke(c, a), command, args);
  }

  /** The answer of the next native folder or save dialog: a path, or null for "cancelled". */
  setDialogAnswer(pathOrNull) {
    if (pathOrNull === null || pathOrNull === undefined) fs.rmSync(this.dialogAnswerFile, { force: true });
    else fs.writeFileSync(this.dialogAnswerFile, `${pathOrNull}\n`);
  }

  /** Resolves after the page has drawn two more frames, so that a change is on screen. */
  nextFrame() {
    return this.run(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))));
  }

  /**
   * Saves a PNG of the window, after the next frame, as `name` (an absolute path, or a name for
   * build/e2e-screens/<name>.png); returns its path.
   */
  async screenshot(name = 'screen') {
    await this.nextFrame();
    const file = path.isAbsolute(name) ? name : path.join(ROOT, 'build/e2e-screens', `${name}.png`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
    return file;
  }

  /** Ends the app by deleting the session (the window closes itself) and waits for the process. */
  async quit() {
    if (!this.driver) return;
    const pid = this.pid;
    // WebKit's web and network processes outlive the app by a moment; wait for them too, so
    // that the next start (the network process keeps localStorage) or the removal of the data
    // folder does not race with them. The sandbox's bwrap wrappers linger longer and hold nothing.
    const family = pid ? [pid, ...descendants(pid).filter((p) => processName(p)?.startsWith('WebKit'))] : [];
    try {
      await this.driver.quit();
    } catch (e) {
      if (!(e instanceof webdriver.error.NoSuchWindowError)) throw e;
      console.error(`harness: deleting the session answered "no such window" (pid ${pid} alive: ${pid && alive(pid)})`);
    } finally {
      this.driver = null;
    }
    if (pid) await waitUntil(() => !alive(pid), { timeout: 10000, message: 'the app to exit' });
    await waitUntil(() => family.every((p) => !alive(p)), {
      timeout: 5000,
      message: "WebKit's processes to exit",
    }).catch(() => family.forEach((p) => alive(p) && process.kill(p, 'SIGKILL')));
  }

  /** Closes the app and starts it again on the same data folder. */
  async restart(opts) {
    await this.quit();
    return this.launch(opts);
  }

  /** Quits the app, stops its driver and removes the temp folder (unless `keep`). */
  async close({ keep = false } = {}) {
    try {
      await this.quit();
    } catch {
      // an app that no longer answers still gets its driver stopped below
    }
    const d = this.driverProcess;
    if (d.exitCode === null && d.signalCode === null) {
      const exited = new Promise((r) => d.once('exit', r));
      d.kill('SIGTERM');
      await Promise.race([exited, sleep(3000)]);
      if (d.exitCode === null && d.signalCode === null) d.kill('SIGKILL');
    }
    if (!keep) fs.rmSync(this.dir, { recursive: true, force: true, maxRetries: 5 });
  }
}

/**
 * Starts WebKitWebDriver and the app with a fresh data folder.
 * @param {object} [o]
 * @param {boolean} [o.wait=true] wait for the document and its bridge
 * @param {object} [o.env] extra environment for the app
 * @param {string} [o.binary] another program that speaks the same automation (benchmark floors)
 * @param {number} [o.sessionTimeout] fail (and stop the driver) when no session comes within it
 * @returns {Promise<App>}
 */
export async function startApp({ wait = true, env: extra = {}, binary = BINARY, sessionTimeout } = {}) {
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing: build first (make build)`);
  const dir = tempDir();
  const home = path.join(dir, 'home');
  const env = {
    ...process.env,
    DISPLAY: await display(),
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    TRAMELOT_TEST_DIALOG: path.join(dir, 'dialog-answer'),
    ...extra,
  };
  delete env.WAYLAND_DISPLAY;
  for (const k of ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME']) fs.mkdirSync(env[k], { recursive: true });

  const port = await freePort();
  const log = fs.openSync(path.join(dir, 'webdriver.log'), 'w');
  const driverProcess = track(
    spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'ignore', log] }),
  );
  fs.closeSync(log);
  driverProcess.unref(); // an app a test forgot to close is stopped by the exit handler
  const url = `http://127.0.0.1:${port}`;
  await waitUntil(
    async () => {
      if (driverProcess.exitCode !== null) throw new Error('WebKitWebDriver exited');
      return (await fetch(`${url}/status`)).ok;
    },
    { timeout: 10000, message: 'WebKitWebDriver' },
  );
  const app = new App({ dir, env, driverProcess, url, binary: path.resolve(binary), sessionTimeout });
  try {
    return await app.launch({ wait });
  } catch (e) {
    await app.close({ keep: true });
    e.message += ` (logs in ${dir})`;
    throw e;
  }
}

/**
 * Loads the PDF engine in the page straight from the embedded scheme, as the viewer does, opens
 * `data` with it and reads one page, so that a test sees the engine and its module worker work
 * under whatever the host imposes.
 * @param {App} app
 * @param {Uint8Array} data the PDF's bytes
 * @param {{page?: number, draw?: boolean}} [o] the page to read; `draw` also renders it
 * @returns {Promise<{pages: number, realWorker: boolean, text: string, inked?: number}>} the page
 *   count, whether a real Worker ran the engine, the page's text and, when drawn, how many pixels
 *   it inked
 */
export function loadPdfInPage(app, data, { page = 1, draw = false } = {}) {
  return app.run(
    async (data, number, draw) => {
      const pdfjs = await import('/vendor/pdfjs/pdf.mjs');
      pdfjs.GlobalWorkerOptions.workerSrc = '/vendor/pdfjs/pdf.worker.mjs';
      const task = pdfjs.getDocument({
        data,
        isEvalSupported: false,
        cMapUrl: '/vendor/pdfjs/cmaps/',
        cMapPacked: true,
        standardFontDataUrl: '/vendor/pdfjs/standard_fonts/',
      });
      const doc = await task.promise;
      // Without a loadable worker script the engine falls back silently to a main-thread "fake"
      // worker; a real Worker object shows the module worker itself ran. (_webWorker: pdfjs 4.10.)
      const out = { pages: doc.numPages, realWorker: task._worker?._webWorker instanceof Worker };
      const p = await doc.getPage(number);
      out.text = (await p.getTextContent()).items.map((i) => i.str).join('');
      if (draw) {
        const viewport = p.getViewport({ scale: 1 });
        const canvas = document.createElement('canvas');
        canvas.width = viewport.width;
        canvas.height = viewport.height;
        const ctx = canvas.getContext('2d');
        await p.render({ canvasContext: ctx, viewport }).promise;
        const px = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
        out.inked = 0;
        for (let i = 3; i < px.length; i += 4) if (px[i] > 0) out.inked++;
      }
      await doc.destroy();
      return out;
    },
    data,
    page,
    draw,
  );
}

// --- Real X input ------------------------------------------------------------------------------
// WebKitWebDriver delivers some input unfaithfully (its secondary click lands as a primary one):
// such gestures go through xdotool on the app's own Xvfb display instead.

import { execFileSync } from 'node:child_process';

/** Runs xdotool on the display of `app`; returns its output. */
export function xdotool(app, ...args) {
  return execFileSync('xdotool', args.map(String), {
    env: { ...process.env, DISPLAY: app.env.DISPLAY },
    encoding: 'utf8',
  });
}

/**
 * Where the page's (0, 0) lies on the X screen: the window's place plus its frame, if any.
 * (Found from the page rather than from pointer motion, which WebKit may hold back until the
 * next button event.)
 * @returns {Promise<{x: number, y: number}>}
 */
export function xOrigin(app) {
  return app.exec(() => ({ x: screenX + (outerWidth - innerWidth), y: screenY + (outerHeight - innerHeight) }));
}

/**
 * A real click of an X button (1 primary, 3 secondary) at a point of the page.
 * @param {number} clientX
 * @param {number} clientY
 * @param {{button?: number}} [o]
 */
export async function xClick(app, clientX, clientY, { button = 1 } = {}) {
  const o = await xOrigin(app);
  xdotool(app, 'mousemove', Math.round(o.x + clientX), Math.round(o.y + clientY), 'click', button);
}

/**
 * Real wheel notches at a point of the page (negative: up), optionally with Ctrl or Shift held.
 * WebKitWebDriver's wheel actions arrive late and out of step with its keys here.
 * @param {number} clientX
 * @param {number} clientY
 * @param {number} notches
 * @param {{ctrl?: boolean, shift?: boolean}} [o]
 */
export async function xWheel(app, clientX, clientY, notches, { ctrl = false, shift = false } = {}) {
  const o = await xOrigin(app);
  const mods = [ctrl && 'ctrl', shift && 'shift'].filter(Boolean);
  const args = ['mousemove', Math.round(o.x + clientX), Math.round(o.y + clientY)];
  for (const m of mods) args.push('keydown', m);
  args.push('click', '--repeat', Math.abs(notches), notches < 0 ? 4 : 5);
  for (const m of mods) args.push('keyup', m);
  xdotool(app, ...args);
}

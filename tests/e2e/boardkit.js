// Set-up shared by the end-to-end files that work on a board: a project folder seeded on disk
// with the records a test names, opened on the work screen; the page's own modules and its
// toasts reachable from the test; the project file read back once a write has reached it; the
// pointer gestures most board tests make.
//
//   describe: let app, root; session('board', (s) => ({ app, root } = s));
//   test:     const { id, dir } = await openBoard(app, root, { nodes: [...], edges: [...] });
//             await onDisk(dir, (data) => data.nodes.length === 2, 'both nodes in project.json');
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import webdriver from 'selenium-webdriver';
import { startApp, tempDir, waitUntil, xClick, xOrigin, xdotool } from './harness.js';
import { newEdge, newNode } from '../../src/app/model.js';

const { By } = webdriver;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A fixed UUID v4 from a small number, so that tests can name their records. */
export const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

/**
 * Page-side helpers, run once per document: `window.__mod(name)` imports one of the page's own
 * modules by URL (the same instances the application uses), and `window.__toasts` collects every
 * toast shown from then on as `{ text, error }`.
 */
export const PAGE_HELPERS = `
  if (window.__mod) return;
  window.__mod = (name) => import(new URL('app/' + name, location.href).href);
  window.__toasts = [];
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) {
      if (n.classList?.contains('toast')) window.__toasts.push({ text: n.textContent, error: n.classList.contains('error') });
    }
  }).observe(document.body, { childList: true, subtree: true });`;

/** The toasts shown since the page helpers were installed (or last cleared), as `{ text, error }`. */
export const toasts = (app) => app.exec(() => window.__toasts.slice());

/** The texts of those toasts. */
export const toastTexts = (app) => app.exec(() => window.__toasts.map((t) => t.text));

/** Forgets the toasts collected so far. */
export const clearToasts = (app) => app.exec(() => (window.__toasts.length = 0));

/**
 * Makes a fresh app ready for board tests: waits for the splash to go, installs PAGE_HELPERS (so
 * the toasts of the start are not collected) and points the projects folder at `root`.
 */
export async function prepare(app, root, { helpers = PAGE_HELPERS } = {}) {
  await waitUntil(() => app.exec(() => !document.getElementById('splash')), {
    timeout: 15000,
    message: 'the splash to go',
  });
  await app.exec(helpers);
  if (root) await app.exec((dir) => localStorage.setItem('tramelot.projectsDir', dir), root);
}

/**
 * The before and after of a file whose tests share one app: a fresh projects folder and an app
 * prepared on it (see prepare), handed to `use` once started; both go after the last test.
 * Call it inside the file's describe.
 * @param {string} name names the projects folder
 * @param {(s: {app: Awaited<ReturnType<typeof startApp>>, root: string}) => void} use
 */
export function session(name, use) {
  let app;
  let root;
  before(async () => {
    root = tempDir(`tramelot-e2e-${name}-`);
    app = await startApp();
    await prepare(app, root);
    use({ app, root });
  });
  after(async () => {
    await app?.close();
    if (root) fs.rmSync(root, { recursive: true, force: true });
  });
}

/**
 * Writes a project folder `root/<name>` whose project.json holds the given records, each given
 * the project's id; returns the folder.
 * @param {string} root
 * @param {{id: string, name: string, nodes?: object[], edges?: object[], groups?: object[],
 *   viewport?: object, splitRatio?: number, createdAt?: number}} p
 */
export function writeProject(
  root,
  {
    id,
    name,
    nodes = [],
    edges = [],
    groups = [],
    viewport = { panX: 0, panY: 0, zoom: 1 },
    splitRatio = 0.3,
    createdAt = 1700000000000,
  },
) {
  const dir = path.join(root, name);
  fs.mkdirSync(path.join(dir, 'pdf'), { recursive: true });
  const project = { id, name, createdAt, updatedAt: createdAt, viewport, splitRatio };
  const own = (list) => list.map((r) => ({ ...r, projectId: id }));
  const json = {
    format: 'tramelot',
    version: 1,
    project,
    documents: [],
    nodes: own(nodes),
    edges: own(edges),
    groups: own(groups),
  };
  fs.writeFileSync(path.join(dir, 'project.json'), JSON.stringify(json, null, 2));
  return dir;
}

/**
 * Opens a project of the projects folder on the work screen through the page's own store and
 * screens; the toasts collected so far are forgotten. With `nodes`, waits until that many node
 * views are drawn.
 */
export async function openProject(app, id, { nodes } = {}) {
  await app.run(async (projectId) => {
    const store = await window.__mod('store.js');
    await store.projects.list();
    await (await window.__mod('main/screens.js')).openProject(projectId);
    if (window.__toasts) window.__toasts.length = 0;
  }, id);
  if (nodes !== undefined) {
    await waitUntil(() => app.exec((n) => document.querySelectorAll('#board-nodes .node').length === n, nodes), {
      message: 'the board drawn',
    });
  }
}

/**
 * Makes a new empty project `name` through the page's own store and opens it, with the projects
 * folder at `root` and the rail and the PDF pane shown as at a first start; returns its id.
 */
export function openNewProject(app, root, name) {
  return app.run(
    async (dir, name) => {
      localStorage.setItem('tramelot.projectsDir', dir);
      localStorage.removeItem('tramelot.railCollapsed');
      localStorage.removeItem('tramelot.pdfPanelCollapsed');
      const store = await window.__mod('store.js');
      const { newProject } = await window.__mod('model.js');
      const project = newProject(name);
      await store.projects.add(project);
      await (await window.__mod('main/screens.js')).openProject(project.id);
      return project.id;
    },
    root,
    name,
  );
}

let seq = 0;

/**
 * Writes a project with the given records (see writeProject; the id and the name are made up
 * unless given) and opens it; its board is drawn when this returns.
 * @returns {Promise<{id: string, dir: string}>}
 */
export async function openBoard(app, root, project = {}) {
  seq += 1;
  const id = project.id ?? uuid(seq * 1000);
  const dir = writeProject(root, { name: `Lavagna ${seq}`, ...project, id });
  await openProject(app, id, { nodes: (project.nodes ?? []).length });
  return { id, dir };
}

/** The project file of a project folder, parsed. */
export const readProject = (dir) => JSON.parse(fs.readFileSync(path.join(dir, 'project.json'), 'utf8'));

/** The project file of `dir` once `check` holds for it (a write has reached the disk). */
export const onDisk = (dir, check, message) =>
  waitUntil(
    () => {
      const data = readProject(dir);
      return check(data) ? data : null;
    },
    { message },
  );

/** Screen centre of a node's view. */
export const centre = (app, id) =>
  app.exec((id) => {
    const r = document.querySelector(`#board-nodes .node[data-id="${id}"]`).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  }, id);

/** An empty spot of the board in screen space, at fractions (fx, fy) of its box. */
export const boardSpot = (app, fx, fy) =>
  app.exec(
    (fx, fy) => {
      const r = document.getElementById('board').getBoundingClientRect();
      return { x: Math.round(r.left + r.width * fx), y: Math.round(r.top + r.height * fy) };
    },
    fx,
    fy,
  );

/** Presses at a screen point, moves by (dx, dy) in two steps, releases (WebDriver actions). */
export async function drag(app, from, dx, dy) {
  await app.driver
    .actions()
    .move({ x: from.x, y: from.y, origin: 'viewport' })
    .press()
    .move({ x: from.x + Math.round(dx / 2), y: from.y + Math.round(dy / 2), origin: 'viewport', duration: 50 })
    .move({ x: from.x + dx, y: from.y + dy, origin: 'viewport', duration: 50 })
    .release()
    .perform();
}

/**
 * A real Shift+click at a screen point. WebKitWebDriver drops held modifiers from pointer presses
 * (the press arrives without shiftKey), so it goes through X input on the app's display.
 */
export async function shiftClick(app, p) {
  const o = await xOrigin(app);
  const at = [Math.round(o.x + p.x), Math.round(o.y + p.y)];
  xdotool(app, 'mousemove', ...at, 'keydown', 'shift', 'click', '1', 'keyup', 'shift');
  await app.nextFrame();
}

/** The node menu's panel, where `menuEntry` looks for its entries by default. */
export const NODE_MENU = "contains(@class,'inspector')";

/**
 * Opens a menu with a real secondary click at a screen point (WebKitWebDriver's own lands as a
 * primary click) and runs its entry `label`, looked for in the panels `container` matches.
 */
export async function menuEntry(app, p, label, container = `contains(@class,'menu') or ${NODE_MENU}`) {
  await xClick(app, p.x, p.y, { button: 3 });
  const item = await waitUntil(
    async () =>
      (await app.driver.findElements(By.xpath(`//div[${container}]//button[normalize-space()="${label}"]`)))[0],
    { message: `the entry "${label}"` },
  );
  await item.click();
}

/** Runs an entry of a node's menu, opened with a real secondary click on the node. */
export async function nodeMenu(app, id, label) {
  await menuEntry(app, await centre(app, id), label, NODE_MENU);
}

/**
 * A node record as the program makes it, with a fixed id: `extra` may set the text, the source
 * (which gives the gold border), the other fields, and single style fields.
 */
export function nodeRecord(id, x, y, { style, ...extra } = {}) {
  const made = newNode('', { x, y, text: extra.text, source: extra.source ?? null });
  return { ...made, ...extra, id, style: { ...made.style, ...style } };
}

/** An edge record as the program makes it, with a fixed id; `style` sets single style fields. */
export function edgeRecord(id, from, to, { style, ...extra } = {}) {
  const made = newEdge('', from, to);
  return { ...made, ...extra, id, style: { ...made.style, ...style } };
}

/**
 * A press at `from` and a drag to `to` in a few timed steps, released there: the drag of a passage
 * or a search result onto the board, as a hand makes it.
 */
export async function dragInSteps(app, from, to) {
  let chain = app.driver
    .actions({ async: true })
    .move({ x: from.x, y: from.y, origin: webdriver.Origin.VIEWPORT })
    .press();
  for (const f of [0.05, 0.3, 0.6, 0.9, 1]) {
    chain = chain.move({
      x: Math.round(from.x + (to.x - from.x) * f),
      y: Math.round(from.y + (to.y - from.y) * f),
      origin: webdriver.Origin.VIEWPORT,
      duration: 60,
    });
  }
  await chain.release().perform();
}

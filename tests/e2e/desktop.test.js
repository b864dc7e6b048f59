// The program as a desktop citizen: the Debian package installs a program that shows its window
// with its class and icon, and a second start hands over to the running one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BINARY, descendants, display, tempDir, waitUntil } from './harness.js';

const APP_ID = 'app.tramelot.Tramelot';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Builds the .deb of the build folder that holds the binary under test, into `dir`. */
function buildPackage(dir) {
  execFileSync('cpack', ['-G', 'DEB', '-B', dir], { cwd: path.dirname(BINARY), stdio: 'pipe' });
  const deb = fs.readdirSync(dir).find((f) => /^tramelot_.*\.deb$/.test(f));
  assert.ok(deb, 'cpack made no tramelot_*.deb');
  return path.join(dir, deb);
}

/** Visible top-level windows of the app's main role on `disp` (dialogs share the class). */
function mainWindows(disp) {
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'Tramelot'], {
      env: { ...process.env, DISPLAY: disp },
      encoding: 'utf8',
    })
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
  return ids.filter((id) => xprop(disp, id, 'WM_WINDOW_ROLE').includes('"main"'));
}

function xprop(disp, id, ...props) {
  return execFileSync('xprop', ['-id', id, ...props], {
    env: { ...process.env, DISPLAY: disp },
    encoding: 'utf8',
  });
}

describe('desktop integration', () => {
  let work;
  let root;
  let deb;
  let session;
  let env;
  const started = [];

  before(async () => {
    work = tempDir('tramelot-desktop-');
    deb = buildPackage(path.join(work, 'pkg'));
    root = path.join(work, 'root');
    execFileSync('dpkg-deb', ['-x', deb, root]);
    const home = path.join(work, 'home');
    fs.mkdirSync(home);
    const disp = await display();
    env = {
      ...process.env,
      DISPLAY: disp,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_DATA_DIRS: `${path.join(root, 'usr/share')}:/usr/share`,
    };
    delete env.DBUS_SESSION_BUS_ADDRESS;
    // A private session bus, where the running instance claims its name.
    session = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      env,
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    started.push(session);
    env.DBUS_SESSION_BUS_ADDRESS = await new Promise((resolve) => {
      let out = '';
      session.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.trim());
      });
    });
  });

  after(async () => {
    // WebKit's helper processes first, so that none is left writing into the folder.
    for (const child of started) {
      for (const pid of descendants(child.pid).reverse()) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // already gone
        }
      }
    }
    await Promise.all(
      started.map(
        (child) =>
          new Promise((resolve) => {
            if (child.exitCode !== null || child.signalCode !== null) return resolve();
            child.once('exit', resolve);
            child.kill('SIGKILL');
          }),
      ),
    );
    fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  test('the package installs the program, its desktop entry, icons and metadata', () => {
    const share = path.join(root, 'usr/share');
    for (const file of [
      'usr/bin/tramelot',
      `usr/share/applications/${APP_ID}.desktop`,
      `usr/share/metainfo/${APP_ID}.metainfo.xml`,
      `usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
      `usr/share/icons/hicolor/48x48/apps/${APP_ID}.png`,
      `usr/share/icons/hicolor/256x256/apps/${APP_ID}.png`,
    ]) {
      assert.ok(fs.existsSync(path.join(root, file)), `${file} is installed`);
    }
    const entry = fs.readFileSync(path.join(share, `applications/${APP_ID}.desktop`), 'utf8');
    assert.match(entry, /^Icon=app\.tramelot\.Tramelot$/m);
    assert.match(entry, /^StartupWMClass=Tramelot$/m);
    // Libraries are read off the binary; the recognition's trained data is listed by hand.
    const depends = execFileSync('dpkg-deb', ['-f', deb, 'Depends'], { encoding: 'utf8' });
    assert.match(depends, /libwebkit2gtk-4\.1-0/);
    assert.match(depends, /libgtk-3-0/);
    assert.match(depends, /libtesseract5/);
    assert.match(depends, /tesseract-ocr-ita/);
    assert.match(depends, /tesseract-ocr-eng/);
    // Every dependency resolves on this Debian (a dry run of apt).
    execFileSync('apt-get', ['install', '-s', '-q', deb], { stdio: 'pipe' });
  });

  test('the installed program shows its window with its class and icon; a second start joins it', async () => {
    const bin = path.join(root, 'usr/bin/tramelot');
    const first = spawn(bin, [], { env, stdio: 'ignore' });
    started.push(first);
    const [id] = await waitUntil(() => mainWindows(env.DISPLAY).length === 1 && mainWindows(env.DISPLAY), {
      timeout: 30000,
      message: 'the main window',
    });
    const props = xprop(env.DISPLAY, id, 'WM_CLASS', '_NET_WM_ICON');
    assert.match(props, /WM_CLASS\(STRING\) = "tramelot", "Tramelot"/);
    // xprop draws each size of the icon as text, headed "Icon (48 x 48):".
    assert.match(props, /_NET_WM_ICON\(CARDINAL\) =\s+Icon \(16 x 16\)/, 'the window carries an icon');
    assert.match(props, /Icon \(48 x 48\)/);

    // A second start hands over to the first and leaves at once.
    const second = spawn(bin, [], { env, stdio: 'ignore' });
    started.push(second);
    const code = await new Promise((resolve) => second.once('exit', resolve));
    assert.equal(code, 0);
    await sleep(500);
    assert.equal(mainWindows(env.DISPLAY).length, 1, 'still one window');
    assert.equal(first.exitCode, null, 'the first instance still runs');

    // An automation run stays off the bus, but never opens a second window on the projects of
    // the running instance: on the same data folder it leaves at once.
    const intruder = spawn(bin, ['--automation'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    started.push(intruder);
    let said = '';
    intruder.stderr.on('data', (d) => (said += d));
    assert.equal(await new Promise((resolve) => intruder.once('exit', resolve)), 1);
    assert.match(said, /already running on this data folder/);
    assert.equal(mainWindows(env.DISPLAY).length, 1, 'still one window');

    // With a data folder of its own, as tests give it, it runs beside the ordinary instance.
    const own = path.join(work, 'automation');
    const automated = spawn(bin, ['--automation'], {
      env: { ...env, XDG_DATA_HOME: path.join(own, 'data'), XDG_CACHE_HOME: path.join(own, 'cache') },
      stdio: 'ignore',
    });
    started.push(automated);
    await waitUntil(() => mainWindows(env.DISPLAY).length === 2, {
      timeout: 30000,
      message: "the automation run's own window",
    });
    assert.equal(automated.exitCode, null);
  });
});

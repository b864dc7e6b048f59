// The web view opens no network connection, whatever a page asks: every way a page can reach a
// server is tried against a local server that counts connections. Two walls stand in the way,
// the document's Content-Security-Policy and WebKit's content filter; each is tried alone too
// (TRAMELOT_TEST_NETWORK_WALLS, honoured only under automation), and with neither, to show that
// the attempts are real. Addresses still reach the default browser, a fake one here.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import webdriver from 'selenium-webdriver';
import { APP_URL, FIXTURES, loadPdfInPage, startApp, tempDir, waitUntil } from './harness.js';

const { By } = webdriver;

/** An HTTP server on 127.0.0.1 that records every connection, request and upgrade. */
async function countingServer() {
  const server = http.createServer((req, res) => {
    server.seen.push(req.url);
    res.end('x');
  });
  server.seen = [];
  server.connections = 0;
  server.on('connection', () => server.connections++);
  server.on('upgrade', (req, socket) => {
    server.seen.push(`upgrade ${req.url}`);
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.base = `http://127.0.0.1:${server.address().port}`;
  return server;
}

// Every way a page has to load something, each to its own path; runs in the page.
async function tryEverything(base) {
  const ws = base.replace(/^http/, 'ws');
  const ftp = base.replace(/^http/, 'ftp');
  const add = (el, parent = document.body) => parent.append(el);
  const attempts = {
    img: () => {
      const img = new Image();
      img.src = `${base}/img`;
      add(img);
    },
    'css-url': () => {
      const box = document.createElement('div');
      box.style.cssText = 'position: fixed; left: 0; top: 0; width: 20px; height: 20px; z-index: 99999';
      box.style.backgroundImage = `url(${base}/css-url)`;
      add(box);
    },
    link: () => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = `${base}/link`;
      add(link, document.head);
    },
    fetch: () => fetch(`${base}/fetch`).catch(() => {}),
    xhr: () => {
      const xhr = new XMLHttpRequest();
      xhr.open('GET', `${base}/xhr`);
      xhr.send();
    },
    ws: () => new WebSocket(`${ws}/ws`),
    beacon: () => navigator.sendBeacon(`${base}/beacon`, 'x'),
    iframe: () => {
      const frame = document.createElement('iframe');
      frame.src = `${base}/iframe`;
      add(frame);
    },
    script: () => {
      const script = document.createElement('script');
      script.src = `${base}/script`;
      add(script, document.head);
    },
    import: () => import(`${base}/import`).catch(() => {}),
    font: () => new FontFace('probe', `url(${base}/font)`).load().catch(() => {}),
    eventsource: () => new EventSource(`${base}/eventsource`),
    video: () => {
      const video = document.createElement('video');
      video.preload = 'auto';
      video.src = `${base}/video`;
      add(video);
    },
    svgimage: () => {
      const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
      const image = document.createElementNS('http://www.w3.org/2000/svg', 'image');
      image.setAttribute('href', `${base}/svgimage`);
      image.setAttribute('width', '5');
      image.setAttribute('height', '5');
      svg.append(image);
      add(svg);
    },
    worker: () => new Worker(`${base}/worker`),
    ftp: () => fetch(`${ftp}/ftp`).catch(() => {}),
  };
  for (const attempt of Object.values(attempts)) {
    try {
      attempt();
    } catch {
      // refused on the spot: that is fine too
    }
  }
  // Long enough for every load to start and reach the server.
  await new Promise((resolve) => setTimeout(resolve, 2000));
}

// What reaches a server when neither wall stands (the navigation guard alone stops the iframe,
// and a cross-origin worker or ftp never starts).
const REACHED_WITHOUT_WALLS = [
  '/beacon',
  '/css-url',
  '/eventsource',
  '/fetch',
  '/font',
  '/img',
  '/import',
  '/link',
  '/script',
  '/svgimage',
  '/video',
  '/xhr',
  'upgrade /ws',
];

/** A folder with a fake default browser that appends each address it is given to a file. */
function fakeBrowser() {
  const dir = tempDir('tramelot-e2e-browser-');
  const log = path.join(dir, 'opened.txt');
  const script = path.join(dir, 'browser.sh');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  const apps = path.join(dir, 'data/applications');
  fs.mkdirSync(apps, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  fs.writeFileSync(
    path.join(apps, 'tramelot-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${script} %u\nMimeType=${schemes.join(';')};\nNoDisplay=true\n`,
  );
  const mimeapps = `[Default Applications]\n${schemes.map((s) => `${s}=tramelot-test-browser.desktop`).join('\n')}\n`;
  fs.mkdirSync(path.join(dir, 'config'));
  fs.writeFileSync(path.join(dir, 'config/mimeapps.list'), mimeapps);
  fs.writeFileSync(path.join(apps, 'mimeapps.list'), mimeapps);
  return {
    dir,
    env: {
      XDG_DATA_DIRS: `${path.join(dir, 'data')}:${process.env.XDG_DATA_DIRS ?? '/usr/local/share:/usr/share'}`,
      XDG_CONFIG_HOME: path.join(dir, 'config'),
    },
    opened: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}

describe('network', () => {
  let server;

  before(async () => {
    server = await countingServer();
  });

  after(() => server?.close());

  async function attemptsWith(walls) {
    server.seen = [];
    server.connections = 0;
    const app = await startApp(walls === undefined ? {} : { env: { TRAMELOT_TEST_NETWORK_WALLS: walls } });
    try {
      await app.run(tryEverything, server.base);
    } finally {
      await app.close();
    }
    return { connections: server.connections, seen: server.seen.sort() };
  }

  test('with neither wall the attempts reach the server (the test can see a leak)', async () => {
    const { seen } = await attemptsWith('');
    for (const expected of REACHED_WITHOUT_WALLS) assert.ok(seen.includes(expected), `${expected} in ${seen}`);
  });

  for (const [walls, label] of [
    ['csp', 'the page policy alone'],
    ['filter', 'the content filter alone'],
  ]) {
    test(`${label} lets no connection out`, async () => {
      assert.deepEqual(await attemptsWith(walls), { connections: 0, seen: [] });
    });
  }

  describe('the application as shipped', () => {
    let app;
    let browser;

    before(async () => {
      browser = fakeBrowser();
      app = await startApp({ env: browser.env });
    });

    after(async () => {
      await app?.close();
      if (browser) fs.rmSync(browser.dir, { recursive: true, force: true });
    });

    test('lets no connection out', async () => {
      server.seen = [];
      server.connections = 0;
      await app.run(tryEverything, server.base);
      assert.deepEqual({ connections: server.connections, seen: server.seen }, { connections: 0, seen: [] });
    });

    test('its own styles, fonts, scripts and PDF engine work under the policy, which allows no eval or inline script', async () => {
      const r = await app.run(async () => {
        const out = {};
        out.sheetsWithRules = [...document.styleSheets].filter((s) => s.cssRules.length > 0).length;
        await document.fonts.ready;
        out.fontLoaded = document.fonts.check('16px "DM Sans"');
        // The one style attribute of the markup still applies.
        out.spritePosition = getComputedStyle(document.querySelector('body > svg')).position;
        try {
          eval('1');
          out.eval = 'ran';
        } catch (e) {
          out.eval = e.name;
        }
        const script = document.createElement('script');
        script.textContent = 'window.__inlineRan = true';
        document.head.append(script);
        out.inlineScript = window.__inlineRan === true;
        const style = document.createElement('style');
        style.textContent = 'body { --inline-probe: 7px }';
        document.head.append(style);
        out.styleElement = getComputedStyle(document.body).getPropertyValue('--inline-probe') !== '';
        style.remove();
        script.remove();
        return out;
      });
      assert.deepEqual(r, {
        sheetsWithRules: r.sheetsWithRules,
        fontLoaded: true,
        spritePosition: 'absolute',
        eval: 'EvalError',
        inlineScript: false,
        styleElement: false,
      });
      assert.ok(r.sheetsWithRules >= 4, `${r.sheetsWithRules} style sheets with rules`);

      const fixture = fs.readFileSync(path.join(FIXTURES, 'three-pages.pdf'));
      const pdf = await loadPdfInPage(app, fixture);
      assert.deepEqual(pdf, { pages: 3, realWorker: true, text: 'Pagina 1' });
    });

    test('opener.openUrl hands the browser the re-serialised address and refuses deceptive ones', async () => {
      const openUrl = (url) => app.run((u) => window.tramelotHost.opener.openUrl(u), url);
      await openUrl('HTTPS://example.org/Città?q=è#sù');
      await waitUntil(() => browser.opened().length === 1, { message: 'the browser to be started' });
      assert.deepEqual(browser.opened(), ['https://example.org/Citt%C3%A0?q=%C3%A8#s%C3%B9']);

      for (const url of [
        'https://io:segreto@example.org/',
        'https://example.org/a b',
        'https://example.org/\n--new-window',
        'https://example.org/\u202egnp.exe',
        'https://example.org\\@evil.example/',
        'file:///etc/passwd',
      ]) {
        await assert.rejects(openUrl(url), /^Error: opener\.openUrl: /, JSON.stringify(url));
      }
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(browser.opened().length, 1, 'a refused address never reaches the browser');
    });

    test('a click on a link that opens a new window goes to the browser; the page stays', async () => {
      await app.exec((href) => {
        const a = document.createElement('a');
        a.id = 'probe-link';
        a.href = href;
        a.target = '_blank';
        a.textContent = 'Guida';
        a.style.cssText = 'position: fixed; left: 10px; top: 10px; z-index: 99999; padding: 10px; background: white';
        document.body.append(a);
      }, 'https://example.org/guida');
      await app.driver.findElement(By.id('probe-link')).click();
      await waitUntil(() => browser.opened().includes('https://example.org/guida'), {
        message: 'the link in the browser',
      });
      assert.equal(await app.exec(() => location.href), APP_URL);
      await app.exec(() => document.getElementById('probe-link').remove());
    });
  });
});

// The bridge in the real application, timed in the page from the call to the end:
// read_pdf and write_pdf of a 20 MB PDF against the floor of this web view, moving the same
// number of bytes over the private scheme with a plain fetch; and a small call's round trip.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { ROOT, startApp, tempDir } from '../../tests/e2e/harness.js';
import { makePdf } from '../../tests/e2e/pdf.js';

const SIZE = 20 * 1024 * 1024;
const ROUNDS = 5;
const SMALL_CALLS = 200;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

const root = tempDir('tramelot-bench-bridge-');
const app = await startApp();
try {
  const pdf = makePdf({ pages: 2, padBytes: SIZE - 2000 });
  fs.mkdirSync(path.join(root, 'Bench', 'pdf'), { recursive: true });
  fs.writeFileSync(path.join(root, 'Bench', 'pdf', 'bench.pdf'), pdf);
  fs.mkdirSync(path.join(root, 'empty'));

  // Everything below runs in the page; only the timings come back.
  const r = await app.run(
    async (root, rounds, smallCalls) => {
      const host = window.tramelotHost;
      const t = async (fn) => {
        const t0 = performance.now();
        await fn();
        return performance.now() - t0;
      };

      // The floor: the largest embedded file, fetched as many times as it takes to move as many
      // bytes as the PDF (each fetch also expands the file from Brotli, which read_pdf skips).
      const ASSET = '/vendor/pdfjs/pdf.worker.mjs';
      const assetSize = (await (await fetch(ASSET)).arrayBuffer()).byteLength;
      const pdfSize = (await host.core.invoke('read_pdf', { root, slug: 'Bench', file: 'bench.pdf' })).byteLength;
      const fetches = Math.ceil(pdfSize / assetSize);
      const floorScale = pdfSize / (fetches * assetSize);

      const out = { pdfSize, assetSize, fetches, read: [], write: [], fetch: [], post: [], small: [], smallFetch: [] };
      let bytes;
      for (let i = 0; i < rounds; i++) {
        out.fetch.push(
          (await t(async () => {
            for (let k = 0; k < fetches; k++) await (await fetch(ASSET, { cache: 'no-store' })).arrayBuffer();
          })) * floorScale,
        );
        out.read.push(
          await t(async () => {
            bytes = await host.core.invoke('read_pdf', { root, slug: 'Bench', file: 'bench.pdf' });
          }),
        );
        // Upload floor: the same bytes as a request body to the scheme, answered by a small file.
        out.post.push(
          await t(async () => {
            await (
              await fetch('/vendor/fonts/fonts.css', { method: 'POST', body: bytes, cache: 'no-store' })
            ).arrayBuffer();
          }),
        );
        out.write.push(await t(() => host.core.invoke('write_pdf', { root, slug: 'Bench', name: `w${i}.pdf`, bytes })));
      }
      // The page's clock ticks in whole milliseconds here: small calls are timed in batches.
      for (let i = 0; i < rounds; i++) {
        out.small.push(
          (await t(async () => {
            for (let k = 0; k < smallCalls; k++) await host.core.invoke('list_projects', { root: `${root}/empty` });
          })) / smallCalls,
        );
        out.smallFetch.push(
          (await t(async () => {
            for (let k = 0; k < smallCalls; k++)
              await (await fetch('/vendor/fonts/fonts.css', { cache: 'no-store' })).text();
          })) / smallCalls,
        );
      }
      return out;
    },
    root,
    ROUNDS,
    SMALL_CALLS,
  );

  // Each fetch of the floor also expands its asset from Brotli, which read_pdf does not do:
  // the same expansion, timed here on the same file, gives the floor without it.
  const worker = fs.readFileSync(path.join(ROOT, 'node_modules/pdfjs-dist/build/pdf.worker.mjs'));
  const packed = zlib.brotliCompressSync(worker, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } });
  const expansions = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = performance.now();
    for (let k = 0; k < r.fetches; k++) zlib.brotliDecompressSync(packed);
    expansions.push((performance.now() - t0) * (r.pdfSize / (r.fetches * r.assetSize)));
  }
  const expansion = median(expansions);

  const read = median(r.read);
  const write = median(r.write);
  const floor = median(r.fetch);
  const post = median(r.post);
  const small = median(r.small);
  const smallFetch = median(r.smallFetch);
  const mb = (r.pdfSize / 1048576).toFixed(1);
  console.log(`bridge: ${mb} MB PDF, median of ${ROUNDS} rounds, timed in the page`);
  console.log(
    `  floor: fetch of ${mb} MB from the scheme  ${ms(floor)}  (${r.fetches} × ${(r.assetSize / 1048576).toFixed(2)} MB asset, scaled)`,
  );
  console.log(
    `         of which Brotli expansion       ${ms(expansion)}  (timed apart; floor without it ${ms(floor - expansion)})`,
  );
  const vs = (x) => `ratio ${(x / floor).toFixed(2)}× (${(x / (floor - expansion)).toFixed(2)}× without expansion)`;
  console.log(`  read_pdf                             ${ms(read)}  ${vs(read)}`);
  console.log(`  write_pdf                            ${ms(write)}  ${vs(write)}`);
  console.log(`  POST of the same bytes to the scheme ${ms(post)}  (write_pdf / POST ${(write / post).toFixed(2)}×)`);
  console.log(`bridge: small call, mean of ${SMALL_CALLS} calls, median of ${ROUNDS} batches`);
  const us = (x) => `${(x * 1000).toFixed(0)} µs`;
  console.log(
    `  list_projects on an empty folder     ${us(small)}  (fetch of a small asset ${us(smallFetch)}, ratio ${(small / smallFetch).toFixed(2)}×)`,
  );
} finally {
  await app.close();
  fs.rmSync(root, { recursive: true, force: true });
}

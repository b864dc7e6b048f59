// Writes small, valid PDFs for tests and benchmarks: text at known places on each page, and an
// optional incompressible padding stream so that a file of a chosen size still opens in the
// engine. Text is Helvetica (one of the engine's standard fonts): nothing is embedded.
import { randomBytes } from 'node:crypto';

/**
 * @typedef {object} Line one run of text
 * @property {number} x left edge, PDF units from the page's left
 * @property {number} y baseline, PDF units from the page's top (PDF space, y downward)
 * @property {string} text ASCII; parentheses and backslashes are escaped
 * @property {number} [size] font size, 12 by default
 *
 * @typedef {object} PageSpec
 * @property {[number, number]} [size] width and height, 300 × 400 by default
 * @property {Line[]} lines
 * @property {{width: number, height: number}} [image] a picture of random RGB pixels, stored
 *   uncompressed and drawn over the whole page under the text: a large file whose every byte
 *   belongs to a page, as in a scanned book
 */

const escape = (s) => s.replace(/[\\()]/g, (c) => `\\${c}`);

/** @param {number} i 1-based @returns {PageSpec} the default page: one line "Pagina i" */
const defaultPage = (i) => ({ lines: [{ x: 40, y: 60, text: `Pagina ${i}`, size: 24 }] });

/**
 * @param {object} [o]
 * @param {number|PageSpec[]} [o.pages=3] a count of default pages, or the pages themselves
 * @param {number} [o.padBytes=0] bytes of random data in an unreferenced stream object
 * @returns {Buffer}
 */
export function makePdf({ pages = 3, padBytes = 0 } = {}) {
  const specs = typeof pages === 'number' ? Array.from({ length: pages }, (_, i) => defaultPage(i + 1)) : pages;
  const objs = [];
  const add = (body) => objs.push(body) && objs.length;
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add(Buffer.from('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'));
  const kids = [];
  for (const spec of specs) {
    const [w, h] = spec.size ?? [300, 400];
    const ops = spec.lines.map(
      ({ x, y, text, size = 12 }) => `BT /F1 ${size} Tf ${x} ${h - y} Td (${escape(text)}) Tj ET`,
    );
    let xobjects = '';
    if (spec.image) {
      const { width, height } = spec.image;
      const pixels = randomBytes(width * height * 3);
      const image = add(
        Buffer.concat([
          Buffer.from(
            `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} ` +
              `/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length ${pixels.length} >>\nstream\n`,
          ),
          pixels,
          Buffer.from('\nendstream'),
        ]),
      );
      ops.unshift(`q ${w} 0 0 ${h} 0 0 cm /Im1 Do Q`);
      xobjects = ` /XObject << /Im1 ${image} 0 R >>`;
    }
    const body = Buffer.from(ops.join('\n'), 'latin1');
    const content = add(
      Buffer.concat([Buffer.from(`<< /Length ${body.length} >>\nstream\n`), body, Buffer.from('\nendstream')]),
    );
    kids.push(
      add(
        Buffer.from(
          `<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 ${w} ${h}] ` +
            `/Resources << /Font << /F1 ${font} 0 R >>${xobjects} >> /Contents ${content} 0 R >>`,
        ),
      ),
    );
  }
  objs[catalog - 1] = Buffer.from(`<< /Type /Catalog /Pages ${pagesObj} 0 R >>`);
  objs[pagesObj - 1] = Buffer.from(
    `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${specs.length} >>`,
  );
  if (padBytes > 0) {
    const pad = randomBytes(padBytes);
    add(Buffer.concat([Buffer.from(`<< /Length ${pad.length} >>\nstream\n`), pad, Buffer.from('\nendstream')]));
  }

  const parts = [Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
  let offset = parts[0].length;
  const offsets = [];
  objs.forEach((body, i) => {
    offsets.push(offset);
    const obj = Buffer.concat([Buffer.from(`${i + 1} 0 obj\n`), body, Buffer.from('\nendobj\n')]);
    parts.push(obj);
    offset += obj.length;
  });
  const xref = [
    'xref',
    `0 ${objs.length + 1}`,
    '0000000000 65535 f ',
    ...offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n `),
  ].join('\n');
  parts.push(
    Buffer.from(`${xref}\ntrailer\n<< /Size ${objs.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${offset}\n%%EOF\n`),
  );
  return Buffer.concat(parts);
}

/**
 * A page of prose: `count` lines of 12-point text, 18 units apart, from the given top baseline.
 * @param {string} label put in every line, so a test can tell pages apart
 * @param {object} [o]
 * @param {number} [o.count=20] @param {number} [o.x=56] @param {number} [o.top=72]
 * @returns {Line[]}
 */
export function proseLines(label, { count = 20, x = 56, top = 72 } = {}) {
  return Array.from({ length: count }, (_, i) => ({
    x,
    y: top + i * 18,
    text: `${label} riga ${i + 1}: il testo scorre sulla pagina`,
  }));
}

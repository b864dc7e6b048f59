// Writes small, valid PDFs for tests and benchmarks: text at known places on each page, and an
// optional incompressible padding stream so that a file of a chosen size still opens in the
// engine. Text is Helvetica (one of the engine's standard fonts): nothing is embedded.
import { randomBytes } from 'node:crypto';
import zlib from 'node:zlib';

/**
 * @typedef {object} Line one run of text
 * @property {number} x left edge, PDF units from the page's left
 * @property {number} y baseline, PDF units from the page's top (PDF space, y downward)
 * @property {string} text ASCII; parentheses and backslashes are escaped
 * @property {number} [size] font size, 12 by default
 *
 * @typedef {object} PageLayout
 * @property {[number, number]} [size] width and height, 300 × 400 by default
 * @property {Line[]} lines
 * @property {{width: number, height: number, grey?: Buffer}} [image] a picture drawn over the
 *   whole page under the text: the given grey pixels (one byte each, compressed), or else random
 *   RGB pixels stored uncompressed (a large file whose every byte belongs to a page, as in a
 *   scanned book)
 */

const escape = (s) => s.replace(/[\\()]/g, (c) => `\\${c}`);

/** @param {number} i 1-based @returns {PageLayout} the default page: one line "Pagina i" */
const defaultPage = (i) => ({ lines: [{ x: 40, y: 60, text: `Pagina ${i}`, size: 24 }] });

/**
 * @param {object} [o]
 * @param {number|PageLayout[]} [o.pages=3] a count of default pages, or the pages themselves
 * @param {number} [o.padBytes=0] bytes of random data in an unreferenced stream object
 * @returns {Buffer}
 */
export function makePdf({ pages = 3, padBytes = 0 } = {}) {
  const layouts = typeof pages === 'number' ? Array.from({ length: pages }, (_, i) => defaultPage(i + 1)) : pages;
  const objs = [];
  const add = (body) => objs.push(body) && objs.length;
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add(Buffer.from('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'));
  const kids = [];
  for (const layout of layouts) {
    const [w, h] = layout.size ?? [300, 400];
    const ops = layout.lines.map(
      ({ x, y, text, size = 12 }) => `BT /F1 ${size} Tf ${x} ${h - y} Td (${escape(text)}) Tj ET`,
    );
    let xobjects = '';
    if (layout.image) {
      const { width, height, grey } = layout.image;
      const pixels = grey ? zlib.deflateSync(grey) : randomBytes(width * height * 3);
      const kind = grey ? '/DeviceGray /Filter /FlateDecode' : '/DeviceRGB';
      const image = add(
        Buffer.concat([
          Buffer.from(
            `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} ` +
              `/ColorSpace ${kind} /BitsPerComponent 8 /Length ${pixels.length} >>\nstream\n`,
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
    `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${layouts.length} >>`,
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

/**
 * Writes objects as a classic PDF: a header, the objects in order (object i + 1 is bodies[i]),
 * the cross-reference table and the trailer.
 * @param {Buffer[]} bodies @param {number} root the catalog's object number
 * @returns {Buffer}
 */
function writeObjects(bodies, root) {
  const parts = [Buffer.from('%PDF-1.7\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
  let offset = parts[0].length;
  const offsets = bodies.map((body, i) => {
    const at = offset;
    const obj = Buffer.concat([Buffer.from(`${i + 1} 0 obj\n`), body, Buffer.from('\nendobj\n')]);
    parts.push(obj);
    offset += obj.length;
    return at;
  });
  const xref = ['xref', `0 ${bodies.length + 1}`, '0000000000 65535 f ']
    .concat(offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n `))
    .join('\n');
  parts.push(
    Buffer.from(`${xref}\ntrailer\n<< /Size ${bodies.length + 1} /Root ${root} 0 R >>\nstartxref\n${offset}\n%%EOF\n`),
  );
  return Buffer.concat(parts);
}

/** @param {string|Buffer} dict without its stream @param {Buffer|string} data @returns {Buffer} */
const streamObject = (dict, data) => {
  const bytes = Buffer.isBuffer(data) ? data : Buffer.from(data, 'latin1');
  return Buffer.concat([
    Buffer.from(`<< ${dict} /Length ${bytes.length} >>\nstream\n`),
    bytes,
    Buffer.from('\nendstream'),
  ]);
};

/**
 * A document of very many pages that stays small on disk: every page dictionary sits in
 * compressed object streams and shares one content stream, the page tree is one flat list (the
 * shape whose every page lookup walks the whole list in the engine), and the cross-reference is a
 * compressed stream too. 100,000 pages take about 0.5 MB.
 * @param {number} count pages
 * @returns {Buffer}
 */
export function manyPagesPdf(count) {
  const PER_STREAM = 5000;
  // Objects: 1 catalog, 2 page tree, 3 font (all three in the first object stream), 4 the shared
  // content, then the pages, then the object streams, then the cross-reference stream.
  const firstPage = 5;
  const inStreams = [1, 2, 3, ...Array.from({ length: count }, (_, i) => firstPage + i)];
  const streams = Math.ceil(inStreams.length / PER_STREAM);
  const firstStream = firstPage + count;
  const xrefNum = firstStream + streams;
  const bodyOf = (num) => {
    if (num === 1) return '<< /Type /Catalog /Pages 2 0 R >>';
    if (num === 3) return '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
    if (num === 2) {
      const kids = Array.from({ length: count }, (_, i) => `${firstPage + i} 0 R`).join(' ');
      return `<< /Type /Pages /Count ${count} /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> >> /Kids [${kids}] >>`;
    }
    return '<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>';
  };
  const header = Buffer.from('%PDF-1.7\n%\xe2\xe3\xcf\xd3\n', 'latin1');
  const parts = [header];
  let offset = header.length;
  /** @type {Map<number, [number, number, number]>} object number → [type, field 2, field 3] */
  const where = new Map();
  const put = (num, body) => {
    where.set(num, [1, offset, 0]);
    const obj = Buffer.concat([Buffer.from(`${num} 0 obj\n`), body, Buffer.from('\nendobj\n')]);
    parts.push(obj);
    offset += obj.length;
  };
  // A line long enough to count as text: a page of a few letters would be taken for a scan.
  put(4, streamObject('', 'BT /F1 24 Tf 40 340 Td (Pagina di un libro) Tj ET'));
  for (let s = 0; s < streams; s++) {
    const nums = inStreams.slice(s * PER_STREAM, (s + 1) * PER_STREAM);
    const bodies = nums.map((n) => bodyOf(n) + '\n');
    let at = 0;
    const index = nums.map((n, i) => {
      where.set(n, [2, firstStream + s, i]);
      const entry = `${n} ${at}`;
      at += bodies[i].length;
      return entry;
    });
    const head = index.join(' ') + '\n';
    const data = zlib.deflateSync(Buffer.from(head + bodies.join(''), 'latin1'));
    put(
      firstStream + s,
      streamObject(`/Type /ObjStm /N ${nums.length} /First ${head.length} /Filter /FlateDecode`, data),
    );
  }
  where.set(xrefNum, [1, offset, 0]);
  const rows = Buffer.alloc((xrefNum + 1) * 7);
  for (let n = 0; n <= xrefNum; n++) {
    const [type, a, b] = where.get(n) ?? [0, 0, 65535];
    rows.writeUInt8(type, n * 7);
    rows.writeUInt32BE(a, n * 7 + 1);
    rows.writeUInt16BE(b, n * 7 + 5);
  }
  const xref = streamObject(
    `/Type /XRef /Size ${xrefNum + 1} /W [1 4 2] /Root 1 0 R /Filter /FlateDecode`,
    zlib.deflateSync(rows),
  );
  parts.push(Buffer.concat([Buffer.from(`${xrefNum} 0 obj\n`), xref, Buffer.from('\nendobj\n')]));
  parts.push(Buffer.from(`startxref\n${offset}\n%%EOF\n`));
  return Buffer.concat(parts);
}

/**
 * A page whose drawing never ends: form k draws form k + 1 `fanout` times, `depth` levels down,
 * so a few hundred bytes ask for fanout^depth drawings of the last form. Page 2 is an ordinary
 * page with the line "Pagina 2".
 * @param {object} [o] @param {number} [o.depth=12] @param {number} [o.fanout=8]
 * @returns {Buffer}
 */
export function nestedFormsPdf({ depth = 12, fanout = 8 } = {}) {
  // 1 catalog, 2 page tree, 3 font, 4 page 1, 5 its content, 6 page 2, 7 its content, 8… forms.
  const form = (k) => 8 + k;
  const bodies = [
    Buffer.from('<< /Type /Catalog /Pages 2 0 R >>'),
    Buffer.from('<< /Type /Pages /Count 2 /Kids [4 0 R 6 0 R] >>'),
    Buffer.from('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'),
    Buffer.from(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /XObject << /X ${form(0)} 0 R >> >> /Contents 5 0 R >>`,
    ),
    streamObject('', '/X Do'),
    Buffer.from(
      '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R >>',
    ),
    streamObject('', 'BT /F1 24 Tf 40 340 Td (Pagina 2) Tj ET'),
  ];
  for (let k = 0; k <= depth; k++) {
    const dict = '/Type /XObject /Subtype /Form /BBox [0 0 300 400]';
    if (k === depth) {
      bodies.push(streamObject(dict, '0 0 1 1 re f'));
    } else {
      const draw = Array.from({ length: fanout }, () => 'q 1 0 0 1 0.5 0.5 cm /X Do Q').join('\n');
      bodies.push(streamObject(`${dict} /Resources << /XObject << /X ${form(k + 1)} 0 R >> >>`, draw));
    }
  }
  return writeObjects(bodies, 1);
}

/**
 * Pages as large as the format allows (200 inches a side): drawn at their size on a screen, one
 * bitmap would take gigabytes.
 * @param {number} [count=3] @param {number} [side=14400] PDF units
 * @returns {Buffer}
 */
export function hugePagesPdf(count = 3, side = 14400) {
  const bodies = [
    Buffer.from('<< /Type /Catalog /Pages 2 0 R >>'),
    Buffer.from(
      `<< /Type /Pages /Count ${count} /MediaBox [0 0 ${side} ${side}] /Kids [${Array.from(
        { length: count },
        (_, i) => `${5 + i} 0 R`,
      ).join(' ')}] >>`,
    ),
    Buffer.from('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'),
    streamObject(
      '',
      `0.2 0.4 0.8 rg 0 0 ${side} ${side} re f BT /F1 ${side / 20} Tf 1 1 1 rg ${side / 10} ${side / 2} Td (Pagina grande) Tj ET`,
    ),
  ];
  for (let i = 0; i < count; i++) {
    bodies.push(Buffer.from('<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>'));
  }
  return writeObjects(bodies, 1);
}

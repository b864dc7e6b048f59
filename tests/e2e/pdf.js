// Writes small, valid PDFs for tests and benchmarks: one line of text per page, and an optional
// incompressible padding stream so that a file of a chosen size still opens in the engine.
import { randomBytes } from 'node:crypto';

/**
 * @param {object} [o]
 * @param {number} [o.pages=3] number of pages (A4-ish, 300 × 400 points keeps the fixture tiny)
 * @param {number} [o.padBytes=0] bytes of random data in an unreferenced stream object
 * @returns {Buffer}
 */
export function makePdf({ pages = 3, padBytes = 0 } = {}) {
  const objs = [];
  const add = (body) => objs.push(body) && objs.length;
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add(Buffer.from('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'));
  const kids = [];
  for (let i = 1; i <= pages; i++) {
    const text = Buffer.from(`BT /F1 24 Tf 40 340 Td (Pagina ${i}) Tj ET`);
    const content = add(Buffer.concat([Buffer.from(`<< /Length ${text.length} >>\nstream\n`), text, Buffer.from('\nendstream')]));
    kids.push(add(Buffer.from(
      `<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 300 400] ` +
      `/Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R >>`)));
  }
  objs[catalog - 1] = Buffer.from(`<< /Type /Catalog /Pages ${pagesObj} 0 R >>`);
  objs[pagesObj - 1] = Buffer.from(`<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${pages} >>`);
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
  const xref = ['xref', `0 ${objs.length + 1}`, '0000000000 65535 f ',
    ...offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n `)].join('\n');
  parts.push(Buffer.from(`${xref}\ntrailer\n<< /Size ${objs.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${offset}\n%%EOF\n`));
  return Buffer.concat(parts);
}

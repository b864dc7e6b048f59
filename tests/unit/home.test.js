import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { formatDate, cardDetails, importedMessage } from '../../src/app/home/format.js';
import { duplicateRecords, importRecords, importedProject } from '../../src/app/home/records.js';

function withTimeZone(tz, fn) {
  const saved = process.env.TZ;
  process.env.TZ = tz;
  try {
    fn();
  } finally {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  }
}

/** Fresh ids new-1, new-2…, so a test can tell a new id from an old one. */
function counter() {
  let n = 0;
  return () => `new-${++n}`;
}

describe('texts of the library', () => {
  it('formats dates as dd/mm/yyyy in the local time zone', () => {
    const cases = [
      ['UTC', 0, '01/01/1970'],
      ['Europe/Rome', 0, '01/01/1970'],
      ['UTC', Date.UTC(2026, 2, 5, 12), '05/03/2026'],
      // 23:30 UTC on the 4th is already the 5th in Rome.
      ['Europe/Rome', Date.UTC(2026, 2, 4, 23, 30), '05/03/2026'],
      ['America/New_York', Date.UTC(2027, 0, 1, 2), '31/12/2026'],
    ];
    for (const [tz, ts, text] of cases) withTimeZone(tz, () => assert.equal(formatDate(ts), text, `${tz} ${ts}`));
  });

  it('counts documents and notes, singular only for exactly one note', () => {
    const cases = [
      [0, 0, '0 PDF · 0 note'],
      [1, 1, '1 PDF · 1 nota'],
      [1, 2, '1 PDF · 2 note'],
      [3, 12, '3 PDF · 12 note'],
    ];
    for (const [docs, notes, text] of cases) assert.equal(cardDetails(docs, notes), text);
  });

  it('tells how many PDFs an imported project lacks', () => {
    assert.equal(importedMessage(0), 'Progetto importato');
    assert.equal(importedMessage(1), 'Progetto importato — manca 1 PDF: riaggiungilo per riattivare le fonti');
    assert.equal(importedMessage(3), 'Progetto importato — mancano 3 PDF: riaggiungili per riattivare le fonti');
  });
});

function sourceProject() {
  const style = { bg: 'var(--bg3)', bold: false };
  return {
    documents: [
      { id: 'doc-a', projectId: 'p', name: 'A', pageCount: 2, addedAt: 5, file: 'A.pdf' },
      { id: 'doc-b', projectId: 'p', name: 'B', pageCount: 9, addedAt: 6, file: 'B.pdf' },
    ],
    nodes: [
      {
        id: 'n1',
        projectId: 'p',
        x: 1,
        y: 2,
        w: 220,
        h: 90,
        text: 'uno',
        image: null,
        style: { ...style },
        source: { docId: 'doc-b', page: 3, rects: [{ x: 1, y: 2, w: 3, h: 4 }], text: 'uno' },
      },
      // Its document is no longer in the project.
      {
        id: 'n2',
        projectId: 'p',
        x: 0,
        y: 0,
        w: 220,
        h: 90,
        text: 'due',
        image: null,
        style: { ...style },
        source: { docId: 'gone', page: 1, rects: [], text: 'due' },
      },
      {
        id: 'n3',
        projectId: 'p',
        x: 5,
        y: 5,
        w: 40,
        h: 30,
        text: '',
        source: null,
        style: { ...style },
        image: { dataUrl: 'data:image/png;base64,AA==', w: 40, h: 30 },
      },
    ],
    edges: [
      {
        id: 'e1',
        projectId: 'p',
        from: 'n1',
        to: 'n3',
        style: { dash: 'solid' },
        anchorFrom: { t: 0.25 },
        anchorTo: null,
      },
      {
        id: 'e2',
        projectId: 'p',
        from: 'n2',
        to: 'missing',
        style: { dash: 'solid' },
        anchorFrom: null,
        anchorTo: null,
      },
    ],
    groups: [
      { id: 'g1', projectId: 'p', name: 'Tutti', nodeIds: ['n1', 'n2', 'n3'], color: '1,2,3', createdAt: 7 },
      { id: 'g2', projectId: 'p', name: 'Resto', nodeIds: ['n3', 'missing'], color: '1,2,3', createdAt: 8 },
    ],
  };
}

/** Every id found in the records, references included. */
function allIds(r) {
  return [
    ...(r.documents ?? []).map((d) => d.id),
    ...r.nodes.flatMap((n) => [n.id, n.source?.docId]),
    ...r.edges.flatMap((e) => [e.id, e.from, e.to]),
    ...r.groups.flatMap((g) => [g.id, ...g.nodeIds]),
  ].filter((id) => id !== undefined);
}

describe('duplicate', () => {
  it('gives every record a new id and maps every reference to the copies', () => {
    const src = sourceProject();
    const before = structuredClone(src);
    const copy = duplicateRecords(src, 'copy', { newId: counter(), now: 1000 });

    assert.deepEqual(src, before, 'the copied project is untouched');
    assert.ok(
      allIds(copy).every((id) => id.startsWith('new-')),
      `left unmapped: ${allIds(copy)}`,
    );
    for (const list of Object.values(copy)) for (const r of list) assert.equal(r.projectId, 'copy');

    assert.deepEqual(
      copy.documents.map((d) => [d.name, d.file, d.addedAt]),
      [
        ['A', 'A.pdf', 1000],
        ['B', 'B.pdf', 1000],
      ],
    );
    const docB = copy.documents[1].id;
    const [n1, n2, n3] = copy.nodes;
    assert.equal(n1.source.docId, docB);
    assert.deepEqual(n1.source.rects, src.nodes[0].source.rects);
    assert.ok(!('docId' in n2.source), 'a source whose document is gone gets no docId');

    assert.equal(copy.edges.length, 1, 'an edge hanging on a missing node is not copied');
    assert.deepEqual([copy.edges[0].from, copy.edges[0].to], [n1.id, n3.id]);
    assert.deepEqual(
      copy.groups.map((g) => g.nodeIds),
      [[n1.id, n2.id, n3.id], [n3.id]],
    );

    // The copies share no mutable part with the originals.
    n1.style.bold = true;
    n1.source.rects[0].x = 99;
    n3.image.w = 1;
    copy.edges[0].anchorFrom.t = 0.9;
    assert.deepEqual(src, before);
  });
});

describe('import', () => {
  it('keeps sources on the exported document ids and drops broken edges and one-member groups', () => {
    const file = sourceProject();
    const records = importRecords(file, 'imp', { newId: counter() });
    const [n1, n2, n3] = records.nodes;

    assert.ok([n1, n2, n3].every((n) => n.id.startsWith('new-') && n.projectId === 'imp'));
    assert.equal(n1.source.docId, 'doc-b', 'a waiting document takes this id back');
    assert.equal(records.edges.length, 1);
    assert.deepEqual([records.edges[0].from, records.edges[0].to], [n1.id, n3.id]);
    assert.deepEqual(
      records.groups.map((g) => g.name),
      ['Tutti'],
      'a group left with one member is dropped',
    );
    assert.deepEqual(records.groups[0].nodeIds, [n1.id, n2.id, n3.id]);
    n1.style.bold = true;
    assert.equal(file.nodes[0].style.bold, false);
  });

  it('keeps members it does not know, such as a review, usable or not', () => {
    const file = sourceProject();
    const reviews = [{ box: 3, due: 1, last: 0 }, 'box 9'];
    file.nodes[0].review = reviews[0];
    file.nodes[1].review = reviews[1];
    const [n1, n2, n3] = importRecords(file, 'imp', { newId: counter() }).nodes;
    assert.deepEqual([n1.review, n2.review, 'review' in n3], [...reviews, false]);
  });

  it('names the new project and waits for the exported documents', () => {
    const docs = [
      { id: 'd1', name: 'Dispensa', pageCount: 4, addedAt: 1 },
      { id: 'd2', name: 'Atlante', pageCount: 2, addedAt: 2 },
    ];
    const names = [
      [{ name: 'Fisica' }, 'Fisica (importato)'],
      [{}, 'Progetto importato (importato)'],
      [{ name: '' }, '(importato)'],
      [[], 'Progetto importato (importato)'],
    ];
    for (const [fileProject, name] of names) assert.equal(importedProject(fileProject, []).name, name);

    const plain = importedProject({ name: 'X' }, docs);
    assert.deepEqual(plain.viewport, { panX: 0, panY: 0, zoom: 1 });
    assert.equal(plain.splitRatio, 0.5);
    assert.deepEqual(plain.pendingDocs, [
      { id: 'd1', name: 'Dispensa', pageCount: 4 },
      { id: 'd2', name: 'Atlante', pageCount: 2 },
    ]);

    const viewed = importedProject({ name: 'X', viewport: { panX: 3, panY: 4, zoom: 2 }, splitRatio: 0.3 }, []);
    assert.deepEqual(
      [viewed.viewport, viewed.splitRatio, viewed.pendingDocs],
      [{ panX: 3, panY: 4, zoom: 2 }, 0.3, []],
    );
    assert.notEqual(viewed.id, plain.id);
  });
});

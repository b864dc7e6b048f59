// A small project with fixed ids and times, touching what the text form must get right:
// accented text, fractional and negative coordinates, PDF bytes held in memory, a key
// left undefined, and waiting documents. Styles are the program's defaults with a few changes.

import { EDGE_STYLE, FROM_PDF_BORDER, NODE_STYLE } from '../../../src/app/model.js';

export const SAVED_AT = Date.UTC(2027, 2, 5, 14, 7, 9, 123);

const P = '0b9f0c6e-3c1a-4e52-9d2f-5a7e1c2b3d4e';
const D = '6a1d2b3c-4e5f-4a6b-8c7d-9e0f1a2b3c4d';
const N1 = 'c1d2e3f4-a5b6-4c7d-8e9f-0a1b2c3d4e5f';
const N2 = 'd2e3f4a5-b6c7-4d8e-9fa0-1b2c3d4e5f6a';

export function sampleProject() {
  const project = {
    id: P,
    name: 'Però è — Storia',
    createdAt: 1804255200000,
    updatedAt: 1804255629123,
    viewport: { panX: -120.5, panY: 40, zoom: 1.25 },
    splitRatio: 0.5,
    pendingDocs: [{ id: 'a0b1c2d3-e4f5-4a6b-8c7d-8e9f0a1b2c3d', name: 'Atlante', pageCount: 3 }],
  };
  const documents = [
    {
      id: D,
      projectId: P,
      name: 'Dispensa 1',
      blob: new Blob([new Uint8Array([37, 80, 68, 70])], { type: 'application/pdf' }),
      pageCount: 12,
      addedAt: 1804255300000,
      file: 'Dispensa 1.pdf',
    },
  ];
  const nodes = [
    {
      id: N1,
      projectId: P,
      x: 123.456,
      y: -0.5,
      w: 220,
      h: 90,
      text: '• città\n• “virgolette” e \\ barra',
      source: {
        docId: D,
        page: 2,
        rects: [{ x: 72, y: 100.25, w: 300.125, h: 12 }],
        text: 'città',
      },
      image: null,
      style: { ...NODE_STYLE, borderColor: FROM_PDF_BORDER },
    },
    {
      id: N2,
      projectId: P,
      x: 400,
      y: 0.1,
      w: 160,
      h: 60,
      text: '',
      source: null,
      image: { dataUrl: 'data:image/png;base64,iVBORw0KGgo=', w: 160, h: 60 },
      style: { ...NODE_STYLE, borderWidth: 2, fontSize: 18, bold: true, align: 'center', verticalAlign: 'top' },
      // Undefined in memory: left out of the file.
      scratch: undefined,
    },
  ];
  const edges = [
    {
      id: 'e3f4a5b6-c7d8-4e9f-a0b1-2c3d4e5f6a7b',
      projectId: P,
      from: N1,
      to: N2,
      style: { ...EDGE_STYLE, dash: 'dashed' },
      anchorFrom: { t: 0.375 },
      anchorTo: null,
    },
  ];
  const groups = [
    {
      id: 'f4a5b6c7-d8e9-4fa0-b1c2-3d4e5f6a7b8c',
      projectId: P,
      name: 'Cause',
      nodeIds: [N1, N2],
      color: '91,141,217',
      createdAt: 1804255400000,
    },
  ];
  return { project, documents, nodes, edges, groups };
}

// Copies of a project's records under new ids, for duplicate and import. Every id of a copy is
// new, so every reference is mapped; an id left unmapped would point into the other project.
// Pure: ids and the clock are passed in.

import { newProject } from '../model.js';
import { isRecord } from '../plaindata.js';

const list = (v) => (Array.isArray(v) ? v.filter(isRecord) : []);
const copyAnchor = (a) => (isRecord(a) ? { ...a } : a);
const defaultNewId = () => crypto.randomUUID();

/**
 * A node copied into another project: new id, own style and image.
 * @param {object} node
 * @param {string} projectId
 * @param {string} id
 */
function copyNode(node, projectId, id) {
  const copy = { ...node, id, projectId, style: { ...node.style } };
  if (isRecord(node.image)) copy.image = { ...node.image };
  return copy;
}

/**
 * @param {object} edge
 * @param {string} projectId
 * @param {string} id
 * @param {string} from
 * @param {string} to
 */
function copyEdge(edge, projectId, id, from, to) {
  return {
    ...edge,
    id,
    projectId,
    from,
    to,
    style: { ...edge.style },
    anchorFrom: copyAnchor(edge.anchorFrom),
    anchorTo: copyAnchor(edge.anchorTo),
  };
}

/**
 * The records of a duplicate: documents (added now), nodes with their sources pointing at the
 * copied documents, edges and groups on the copied nodes.
 * @param {{documents: object[], nodes: object[], edges: object[], groups: object[]}} source
 * @param {string} projectId the copy's id
 * @param {{newId?: () => string, now?: number}} [opts]
 * @returns {{documents: object[], nodes: object[], edges: object[], groups: object[]}}
 */
export function duplicateRecords(source, projectId, { newId = defaultNewId, now = Date.now() } = {}) {
  const docIds = new Map();
  const documents = list(source.documents).map((doc) => {
    const id = newId();
    docIds.set(doc.id, id);
    return { ...doc, id, projectId, addedAt: now };
  });

  const nodeIds = new Map();
  const nodes = list(source.nodes).map((node) => {
    const id = newId();
    nodeIds.set(node.id, id);
    const copy = copyNode(node, projectId, id);
    if (isRecord(node.source)) {
      const src = { ...node.source };
      const rects = Array.isArray(node.source.rects) ? node.source.rects.map((r) => ({ ...r })) : node.source.rects;
      if (docIds.has(node.source.docId)) src.docId = docIds.get(node.source.docId);
      else delete src.docId; // its document is not in the project: it must not name the original's
      if (rects !== undefined) src.rects = rects;
      copy.source = src;
    }
    return copy;
  });

  // An arrow whose end is not among the nodes hangs on nothing: it is not copied.
  const edges = list(source.edges)
    .filter((edge) => nodeIds.has(edge.from) && nodeIds.has(edge.to))
    .map((edge) => copyEdge(edge, projectId, newId(), nodeIds.get(edge.from), nodeIds.get(edge.to)));

  const groups = list(source.groups).map((group) => ({
    ...group,
    id: newId(),
    projectId,
    nodeIds: (Array.isArray(group.nodeIds) ? group.nodeIds : [])
      .filter((n) => nodeIds.has(n))
      .map((n) => nodeIds.get(n)),
  }));

  return { documents, nodes, edges, groups };
}

/**
 * The new project rebuilt from an export file, waiting for the file's PDFs.
 * @param {any} fileProject the file's `project`
 * @param {any[]} fileDocuments the file's `documents`
 * @returns {object} a project record
 */
export function importedProject(fileProject, fileDocuments) {
  const p = isRecord(fileProject) ? fileProject : {};
  const name = typeof p.name === 'string' ? p.name : 'Progetto importato';
  const project = newProject(`${name} (importato)`);
  project.viewport = isRecord(p.viewport) ? { ...p.viewport } : { panX: 0, panY: 0, zoom: 1 };
  project.splitRatio = typeof p.splitRatio === 'number' ? p.splitRatio : 0.5;
  project.pendingDocs = list(fileDocuments).map((d) => ({ id: d.id, name: d.name, pageCount: d.pageCount }));
  return project;
}

/**
 * The nodes, edges and groups of an export file under new ids. Sources keep their document ids:
 * the project's waiting documents take those ids back when their PDFs are added again. Edges with
 * a missing end and groups left with fewer than two members are dropped.
 * @param {{nodes: object[], edges: object[], groups: object[]}} file
 * @param {string} projectId
 * @param {{newId?: () => string}} [opts]
 * @returns {{nodes: object[], edges: object[], groups: object[]}}
 */
export function importRecords(file, projectId, { newId = defaultNewId } = {}) {
  const nodeIds = new Map();
  const nodes = list(file.nodes).map((node) => {
    const id = newId();
    nodeIds.set(node.id, id);
    return copyNode(node, projectId, id);
  });

  const edges = list(file.edges)
    .filter((edge) => nodeIds.has(edge.from) && nodeIds.has(edge.to))
    .map((edge) => copyEdge(edge, projectId, newId(), nodeIds.get(edge.from), nodeIds.get(edge.to)));

  const groups = [];
  for (const group of list(file.groups)) {
    const members = (Array.isArray(group.nodeIds) ? group.nodeIds : [])
      .filter((n) => nodeIds.has(n))
      .map((n) => nodeIds.get(n));
    if (members.length < 2) continue; // a group of one note is not a group
    groups.push({ ...group, id: newId(), projectId, nodeIds: members });
  }

  return { nodes, edges, groups };
}

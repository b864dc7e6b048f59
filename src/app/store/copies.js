// A project folder copied by hand (a backup beside the original) holds the same project id and
// the same record ids as the original. The store knows a project by its id and finds records by
// theirs, so the copy would be opened, saved and deleted as the original. The copy gets ids of
// its own the first time it is listed; its content stays as it is. Pure: ids are passed in.

import { isRecord } from '../plaindata.js';

// A list written as an object keyed by id still holds records (the store reads it so).
const recordsIn = (list) => (Array.isArray(list) ? list : isRecord(list) ? Object.values(list) : []).filter(isRecord);

/**
 * The content of a project file under new ids: the project's, and every record's, with every
 * reference between them (sources to documents and waiting documents, arrows to nodes, groups
 * to nodes) following. References to ids the file does not hold stay as they are.
 * @param {object} data a parsed project file
 * @param {string} projectId the project's new id
 * @param {() => string} [newId] makes the records' new ids
 * @returns {object} a new object; `data` is not changed
 */
export function withNewIds(data, projectId, newId = () => crypto.randomUUID()) {
  const remap = (map, id) => (map.has(id) ? map.get(id) : id);
  const renew = (list, map) =>
    recordsIn(list).map((record) => {
      const id = newId();
      if (record.id !== undefined) map.set(record.id, id);
      return { ...record, id, projectId };
    });

  const docIds = new Map();
  const project = { ...data.project, id: projectId };
  if (Array.isArray(project.pendingDocs)) {
    project.pendingDocs = project.pendingDocs.map((doc) => {
      if (!isRecord(doc)) return doc;
      const id = newId();
      if (doc.id !== undefined) docIds.set(doc.id, id);
      return { ...doc, id };
    });
  }
  const documents = renew(data.documents, docIds);
  const nodeIds = new Map();
  const nodes = renew(data.nodes, nodeIds).map((node) =>
    isRecord(node.source) ? { ...node, source: { ...node.source, docId: remap(docIds, node.source.docId) } } : node,
  );
  const edges = renew(data.edges, new Map()).map((edge) => ({
    ...edge,
    from: remap(nodeIds, edge.from),
    to: remap(nodeIds, edge.to),
  }));
  const groups = renew(data.groups, new Map()).map((group) =>
    Array.isArray(group.nodeIds) ? { ...group, nodeIds: group.nodeIds.map((n) => remap(nodeIds, n)) } : group,
  );
  return { ...data, project, documents, nodes, edges, groups };
}

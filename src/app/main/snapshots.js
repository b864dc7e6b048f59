// Pictures of the board for the undo history, and the plan that brings the board back to one.
//
// A picture keeps a private deep copy of every record: copies that nothing else holds, so later
// edits cannot reach them; they are never handed out (a restore gets copies of them). A record
// equal to its copy in the previous picture shares that copy, so sixty pictures of a large board
// cost one board and the changes, and taking a picture compares records instead of writing them
// out: what changed is copied again, nothing else. Restoring compares the same way: records that
// did not change keep their live objects and views.
// Pure: no DOM, no store.

/**
 * @typedef {{ids: string[], records: object[]}} Picture one collection: ids and private copies, in order
 * @typedef {{nodes: Picture, edges: Picture, groups: Picture}} Snapshot
 * @typedef {{nodes: object[], edges: object[], groups: object[]}} Board live records, in view order
 */

const KINDS = /** @type {const} */ (['nodes', 'edges', 'groups']);

/** @param {string[]} a @param {string[]} b */
function sameList(a, b) {
  if (a === b) return true;
  if (!a || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * Whether two pieces of record data hold the same values: plain objects by their own keys (in
 * any order), arrays item by item, anything else by `Object.is`.
 * @param {unknown} a
 * @param {unknown} b
 * @returns {boolean}
 */
export function sameData(a, b) {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameData(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  for (const key of keys) if (!Object.hasOwn(b, key) || !sameData(a[key], b[key])) return false;
  return true;
}

/**
 * A deep copy of record data: plain objects and arrays copied, anything else as it is.
 * @template T
 * @param {T} value
 * @returns {T}
 */
export function copyData(value) {
  if (typeof value !== 'object' || value === null) return value;
  if (Array.isArray(value)) return /** @type {any} */ (value.map(copyData));
  /** @type {Record<string, unknown>} */
  const out = {};
  for (const key of Object.keys(value)) out[key] = copyData(value[key]);
  return /** @type {any} */ (out);
}

/**
 * A taker of pictures that remembers the last one, so that unchanged records share their copy
 * (and an unchanged list of ids its array) with it.
 */
export function createSnapshotter() {
  /** @type {Record<string, Map<string, object>>} */
  let lastCopies = { nodes: new Map(), edges: new Map(), groups: new Map() };
  /** @type {Record<string, string[]>} */
  let lastIds = { nodes: [], edges: [], groups: [] };

  /**
   * @param {Board} board
   * @returns {Snapshot}
   */
  function take(board) {
    const out = /** @type {Snapshot} */ ({});
    const nextCopies = {};
    const nextIds = {};
    for (const kind of KINDS) {
      const records = board[kind] ?? [];
      const before = lastCopies[kind];
      const seen = new Map();
      const ids = new Array(records.length);
      const copies = new Array(records.length);
      for (let i = 0; i < records.length; i++) {
        const record = records[i];
        const id = String(record.id);
        const old = before.get(id);
        const copy = old !== undefined && sameData(record, old) ? old : copyData(record);
        ids[i] = id;
        copies[i] = copy;
        seen.set(id, copy);
      }
      nextCopies[kind] = seen;
      nextIds[kind] = sameList(lastIds[kind], ids) ? lastIds[kind] : ids;
      out[kind] = { ids: nextIds[kind], records: copies };
    }
    lastCopies = nextCopies;
    lastIds = nextIds;
    return out;
  }

  return { take };
}

/**
 * What one collection needs to match a picture.
 * @typedef {object} KindPlan
 * @property {string[]} remove ids on the board that the picture does not hold
 * @property {object[]} records the picture's records in its order: live objects where nothing
 *   changed, new objects (parsed from the picture) elsewhere
 * @property {object[]} changed new objects for ids that are on the board with other content
 * @property {object[]} added new objects for ids that are not on the board, in the picture's order
 * @property {(string|null)[]} before for each added record, the id of the first record after it
 *   in the picture that is on the board already (null: it goes on top): where it is put back
 * @property {boolean} inPlace whether the board's order, less the removed, is the picture's
 *   order less the added: then the views can be patched instead of rebuilt
 */

/**
 * @param {object[]} live
 * @param {Picture} picture
 * @returns {KindPlan}
 */
function planKind(live, picture) {
  const liveById = new Map();
  for (const record of live) liveById.set(String(record.id), record);
  const wanted = new Set(picture.ids);
  const remove = [];
  const kept = [];
  for (const id of liveById.keys()) (wanted.has(id) ? kept : remove).push(id);

  const records = new Array(picture.ids.length);
  const changed = [];
  const added = [];
  /** @type {number[]} positions of the added records in the picture */
  const addedAt = [];
  let inPlace = true;
  let k = 0; // position in `kept`, which the picture must follow
  for (let i = 0; i < picture.ids.length; i++) {
    const id = picture.ids[i];
    const copy = picture.records[i];
    const current = liveById.get(id);
    if (current === undefined) {
      const record = copyData(copy);
      added.push(record);
      addedAt.push(i);
      records[i] = record;
      continue;
    }
    if (kept[k] !== id) inPlace = false;
    k++;
    if (sameData(current, copy)) {
      records[i] = current;
    } else {
      const record = copyData(copy);
      changed.push(record);
      records[i] = record;
    }
  }
  // Each returning record goes under the first record above it that is on the board already.
  const before = new Array(added.length).fill(null);
  let next = null;
  for (let i = picture.ids.length - 1, a = added.length - 1; i >= 0 && a >= 0; i--) {
    if (addedAt[a] === i) before[a--] = next;
    else next = picture.ids[i];
  }
  return { remove, records, changed, added, before, inPlace };
}

/**
 * How to bring the live board to a picture.
 * @param {Board} board
 * @param {Snapshot} snapshot
 * @returns {{nodes: KindPlan, edges: KindPlan, groups: KindPlan}}
 */
export function planRestore(board, snapshot) {
  return {
    nodes: planKind(board.nodes ?? [], snapshot.nodes),
    edges: planKind(board.edges ?? [], snapshot.edges),
    groups: planKind(board.groups ?? [], snapshot.groups),
  };
}

// Snapshots of the board for the undo history, and the plan that brings the board back to one.
//
// A snapshot keeps a private deep copy of every record: copies that nothing else holds, so later
// edits cannot reach them; they are never handed out (a restore gets copies of them). A record
// equal to its copy in the previous snapshot shares that copy, so sixty snapshots of a large board
// cost one board and the changes. Restoring compares records: those that did not change keep
// their live objects and views.
//
// Taking a snapshot of a large board must not read every record's data: for the kinds whose
// changes are reported (`mark`), a record that is the same object under the same id as in the
// previous snapshot, and was not reported since, shares its copy unread. Only reported records
// and objects the previous snapshot did not hold are compared; the other kinds are compared
// record by record at every snapshot. `markAll` makes the next snapshot compare everything, for
// a board that was replaced, or changed in ways that report nothing. Between snapshots, `verify`
// compares the last snapshot a slice at a time with the board and marks what changed unreported:
// a safety net that finds such a change before the next snapshot, unless that comes too soon.
// Pure: no DOM, no store.

/**
 * @typedef {{ids: string[], records: object[]}} Copies one collection: ids and private copies, in order
 * @typedef {{nodes: Copies, edges: Copies, groups: Copies}} Snapshot
 * @typedef {{nodes: object[], edges: object[], groups: object[]}} Board live records, in view order
 * @typedef {(record: object, copy: object) => boolean} Same whether a live record holds a copy's data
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
 * Equality of records that leaves out some of their top-level members: data kept with a record
 * that is not part of the board's content (a node's review), so that no undo point is taken for
 * it and no restore brings an older value back.
 * @param {readonly string[]} skip
 * @returns {(a: object, b: object) => boolean}
 */
export function sameDataBut(skip) {
  if (skip.length === 0) return sameData;
  const skipped = new Set(skip);
  const count = (o) => {
    let n = 0;
    for (const key of Object.keys(o)) if (!skipped.has(key)) n++;
    return n;
  };
  return (a, b) => {
    if (Object.is(a, b)) return true;
    if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
    if (Array.isArray(a) || Array.isArray(b)) return sameData(a, b);
    let n = 0;
    for (const key of Object.keys(a)) {
      if (skipped.has(key)) continue;
      if (!Object.hasOwn(b, key) || !sameData(a[key], b[key])) return false;
      n++;
    }
    return n === count(b);
  };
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
 * The previous snapshot of one kind: its ids and copies, with the live objects they were taken
 * from (place by place).
 * @typedef {{ids: string[], lives: object[], copies: object[]}} Last
 */

/** @type {Last} */
const NONE = Object.freeze({ ids: [], lives: [], copies: [] });

/** @type {WeakMap<string[], Map<string, number>|null>} a list of ids → id → place; null with twice an id */
const places = new WeakMap();

/**
 * Where each id is in a list of ids, kept as long as the list (an unchanged order shares it).
 * @param {string[]} ids
 * @returns {Map<string, number>|null} null when an id is there twice
 */
function placesOf(ids) {
  let map = places.get(ids);
  if (map === undefined) {
    map = new Map();
    for (let i = 0; i < ids.length; i++) map.set(ids[i], i);
    if (map.size !== ids.length) map = null;
    places.set(ids, map);
  }
  return map;
}

/**
 * Whether the board holds the very objects of the previous snapshot, in its order, under its ids.
 * @param {object[]} records
 * @param {Last} before
 */
function sameObjects(records, before) {
  const { lives, ids } = before;
  if (records.length !== lives.length) return false;
  for (let i = 0; i < records.length; i++) if (records[i] !== lives[i] || records[i].id !== ids[i]) return false;
  return true;
}

/**
 * One kind, record by record: each compared with its copy in the previous snapshot, found by id,
 * except (when `reported` is given) the previous snapshot's own objects that were not reported,
 * which share their copy unread.
 * @param {object[]} records
 * @param {Last} before
 * @param {Set<string>|null} reported
 * @returns {Last}
 */
function walk(records, before, reported, same = sameData) {
  const n = records.length;
  const ids = new Array(n);
  const lives = new Array(n);
  const copies = new Array(n);
  let byId = null;
  for (let i = 0; i < n; i++) {
    const record = records[i];
    const id = String(record.id);
    ids[i] = id;
    lives[i] = record;
    let at = i;
    if (before.ids[i] !== id) {
      byId ??= new Map(before.ids.map((key, place) => [key, place]).reverse());
      at = byId.get(id) ?? -1;
    }
    if (at < 0) copies[i] = copyData(record);
    else if (reported && before.lives[at] === record && !reported.has(id)) copies[i] = before.copies[at];
    else copies[i] = same(record, before.copies[at]) ? before.copies[at] : copyData(record);
  }
  return { ids: sameList(before.ids, ids) ? before.ids : ids, lives, copies };
}

/**
 * One kind whose records are the previous snapshot's objects, in place: its copies are shared,
 * and only the reported ids are read again. Null when an id is there twice (the place of each
 * record would have to be found by walking).
 * @param {object[]} records
 * @param {Last} before
 * @param {Set<string>} reported
 * @returns {Last|null}
 */
function patch(records, before, reported, same = sameData) {
  if (reported.size === 0) return before;
  const at = placesOf(before.ids);
  if (at === null) return null;
  let copies = null;
  for (const id of reported) {
    const i = at.get(id);
    if (i === undefined) continue; // not on the board: removed, or another project's
    const old = before.copies[i];
    if (same(records[i], old)) continue;
    copies ??= before.copies.slice();
    copies[i] = copyData(records[i]);
  }
  return copies === null ? before : { ids: before.ids, lives: before.lives, copies };
}

/**
 * A taker of snapshots that remembers the last one, so that unchanged records share their copy
 * (and an unchanged list of ids its array) with it.
 * @param {{marked?: readonly string[], ignored?: {[kind: string]: readonly string[]}}} [options]
 *   `marked`: the kinds whose every change of a record (its id included) is reported through
 *   `mark` before the next snapshot; the other kinds are compared record by record. `ignored`:
 *   per kind, the top-level members a change of which is no change (see sameDataBut)
 */
export function createSnapshotter({ marked = [], ignored = {} } = {}) {
  const trusted = new Set(marked);
  /** @type {Record<string, Same>} */
  const sameOf = Object.fromEntries(KINDS.map((kind) => [kind, sameDataBut(ignored[kind] ?? [])]));
  const reporting = KINDS.filter((kind) => trusted.has(kind));
  /** @type {Record<string, Last>} */
  let last = { nodes: NONE, edges: NONE, groups: NONE };
  /** @type {Record<string, Set<string>>} ids reported since the last snapshot */
  const changed = { nodes: new Set(), edges: new Set(), groups: new Set() };
  let compareAll = true;
  /** How far `verify` has come through the last snapshot: the kind (in `marked`) and the place. */
  let checked = { kind: 0, at: 0 };

  /**
   * @param {Board} board
   * @returns {Snapshot}
   */
  function take(board) {
    const out = /** @type {Snapshot} */ ({});
    const next = {};
    for (const kind of KINDS) {
      const records = board[kind] ?? [];
      const before = last[kind];
      const reported = trusted.has(kind) && !compareAll ? changed[kind] : null;
      let now = reported && sameObjects(records, before) ? patch(records, before, reported, sameOf[kind]) : null;
      now ??= walk(records, before, reported, sameOf[kind]);
      next[kind] = now;
      out[kind] = { ids: now.ids, records: now.copies };
      changed[kind].clear();
    }
    last = next;
    compareAll = false;
    checked = { kind: 0, at: 0 };
    return out;
  }

  /**
   * The safety net of the reports, run a slice at a time while nothing else runs: compares the
   * next `count` records of the marked kinds with their copies in the last snapshot, and marks
   * those that changed (a change nothing reported), so that the next snapshot reads them.
   * @param {number} count
   * @returns {boolean} whether the last snapshot has been checked through
   */
  function verify(count) {
    if (compareAll) return true;
    while (count > 0 && checked.kind < reporting.length) {
      const kind = reporting[checked.kind];
      const { ids, lives, copies } = last[kind];
      if (checked.at >= lives.length) {
        checked = { kind: checked.kind + 1, at: 0 };
        continue;
      }
      const i = checked.at++;
      count--;
      const record = lives[i];
      if (changed[kind].has(ids[i]) || (record.id === ids[i] && sameOf[kind](record, copies[i]))) continue;
      changed[kind].add(ids[i]);
      changed[kind].add(String(record.id));
    }
    return checked.kind >= reporting.length;
  }

  /**
   * A test of equality between a live record and a copy of any snapshot that reads neither when
   * the record is the last snapshot's own unreported object and the copy is its copy there.
   * @param {string} kind
   * @returns {Same}
   */
  function sameAs(kind) {
    const reported = trusted.has(kind) && !compareAll ? changed[kind] : null;
    const before = last[kind];
    const same = sameOf[kind];
    const at = reported && placesOf(before.ids);
    if (!at) return same;
    return (record, copy) => {
      const i = at.get(record.id);
      if (i !== undefined && before.copies[i] === copy && before.lives[i] === record && !reported.has(record.id))
        return true;
      return same(record, copy);
    };
  }

  return {
    take,
    verify,
    /**
     * How to bring the board to a snapshot (see planRestore), reading only the records that may
     * differ from it.
     * @param {Board} board
     * @param {Snapshot} snapshot
     */
    plan: (board, snapshot) =>
      planRestore(board, snapshot, { nodes: sameAs('nodes'), edges: sameAs('edges'), groups: sameAs('groups') }),
    /**
     * Reports that a record of a marked kind changed (or may have) since the last snapshot.
     * @param {string} kind
     * @param {unknown} id
     */
    mark(kind, id) {
      changed[kind]?.add(String(id));
    },
    /** The next snapshot compares every record. */
    markAll() {
      compareAll = true;
    },
  };
}

/**
 * What one collection needs to match a snapshot.
 * @typedef {object} KindPlan
 * @property {string[]} remove ids on the board that the snapshot does not hold
 * @property {object[]} records the snapshot's records in its order: live objects where nothing
 *   changed, new objects (parsed from the snapshot) elsewhere
 * @property {object[]} changed new objects for ids that are on the board with other content
 * @property {object[]} added new objects for ids that are not on the board, in the snapshot's order
 * @property {(string|null)[]} before for each added record, the id of the first record after it
 *   in the snapshot that is on the board already (null: it goes on top): where it is put back
 * @property {boolean} inPlace whether the board's order, less the removed, is the snapshot's
 *   order less the added: then the views can be patched instead of rebuilt
 */

/**
 * @param {object[]} live
 * @param {Copies} copies
 * @returns {KindPlan}
 */
function planKind(live, copies, same = sameData) {
  const liveById = new Map();
  for (const record of live) liveById.set(String(record.id), record);
  const wanted = new Set(copies.ids);
  const remove = [];
  const kept = [];
  for (const id of liveById.keys()) (wanted.has(id) ? kept : remove).push(id);

  const records = new Array(copies.ids.length);
  const changed = [];
  const added = [];
  /** @type {number[]} positions of the added records in the snapshot */
  const addedAt = [];
  let inPlace = true;
  let k = 0; // position in `kept`, which the snapshot must follow
  for (let i = 0; i < copies.ids.length; i++) {
    const id = copies.ids[i];
    const copy = copies.records[i];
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
    if (same(current, copy)) {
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
  for (let i = copies.ids.length - 1, a = added.length - 1; i >= 0 && a >= 0; i--) {
    if (addedAt[a] === i) before[a--] = next;
    else next = copies.ids[i];
  }
  return { remove, records, changed, added, before, inPlace };
}

/**
 * How to bring the live board to a snapshot.
 * @param {Board} board
 * @param {Snapshot} snapshot
 * @param {{nodes?: Same, edges?: Same, groups?: Same}} [same] how a live record is found equal to
 *   a copy, per kind (by default `sameData`)
 * @returns {{nodes: KindPlan, edges: KindPlan, groups: KindPlan}}
 */
export function planRestore(board, snapshot, same = {}) {
  return {
    nodes: planKind(board.nodes ?? [], snapshot.nodes, same.nodes),
    edges: planKind(board.edges ?? [], snapshot.edges, same.edges),
    groups: planKind(board.groups ?? [], snapshot.groups, same.groups),
  };
}

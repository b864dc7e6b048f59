// Pictures of the board for the undo history, and the plan that brings the board back to one.
//
// A picture keeps every record as its JSON text: a deep copy that can share nothing with the
// live records, and that later edits cannot reach. Records are JSON data already (the project
// file holds them so), so nothing is lost. A text equal to the one of the previous picture is
// the previous text itself, so sixty pictures of a large board cost one board and the changes.
// Restoring compares texts: records that did not change keep their live objects and views.
// Pure: no DOM, no store.

/**
 * @typedef {{ids: string[], texts: string[]}} Picture one collection: ids and JSON texts, in order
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
 * A taker of pictures that remembers the last one, so that unchanged records share their text
 * (and an unchanged list of ids its array) with it.
 */
export function createSnapshotter() {
  /** @type {Record<string, Map<string, string>>} */
  let lastTexts = { nodes: new Map(), edges: new Map(), groups: new Map() };
  /** @type {Record<string, string[]>} */
  let lastIds = { nodes: [], edges: [], groups: [] };

  /**
   * @param {Board} board
   * @returns {Snapshot}
   */
  function take(board) {
    const out = /** @type {Snapshot} */ ({});
    const nextTexts = {};
    const nextIds = {};
    for (const kind of KINDS) {
      const records = board[kind] ?? [];
      const before = lastTexts[kind];
      const seen = new Map();
      const ids = new Array(records.length);
      const texts = new Array(records.length);
      for (let i = 0; i < records.length; i++) {
        const record = records[i];
        const id = String(record.id);
        let text = JSON.stringify(record);
        const old = before.get(id);
        if (old === text) text = old;
        ids[i] = id;
        texts[i] = text;
        seen.set(id, text);
      }
      nextTexts[kind] = seen;
      nextIds[kind] = sameList(lastIds[kind], ids) ? lastIds[kind] : ids;
      out[kind] = { ids: nextIds[kind], texts };
    }
    lastTexts = nextTexts;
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
 * @property {object[]} added new objects for ids that are not on the board
 * @property {boolean} inPlace whether the board's order, less the removed, followed by the
 *   added, is the picture's order: then the views can be patched instead of rebuilt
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
  let inPlace = true;
  let k = 0; // position in `kept`, which the picture must follow before any added record
  for (let i = 0; i < picture.ids.length; i++) {
    const id = picture.ids[i];
    const text = picture.texts[i];
    const current = liveById.get(id);
    if (current === undefined) {
      const record = JSON.parse(text);
      added.push(record);
      records[i] = record;
      continue;
    }
    if (added.length > 0 || kept[k] !== id) inPlace = false;
    k++;
    if (JSON.stringify(current) === text) {
      records[i] = current;
    } else {
      const record = JSON.parse(text);
      changed.push(record);
      records[i] = record;
    }
  }
  return { remove, records, changed, added, inPlace };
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

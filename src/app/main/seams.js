// Where the board's later parts plug into the controller. The controller imports its parts
// directly; what stays here are the calls that go the other way (a part telling the controller)
// and the entries of parts wired after the board's menus and commands.

const nothing = () => {};

/** Calls from the parts up to the controller. Replace one by assignment. */
export const hooks = {
  /** @type {(mode: 'edit'|'select') => void} Told when the cursor mode changes. */
  onCursorMode: nothing,
};

/**
 * Where the board's later parts plug in: groups, the clipboard, export, the shortcut editor,
 * printing, search, the overview labels and the PDF drop. Each is null until its module sets
 * it; the board's menus leave out an entry whose action is null rather than show a dead one,
 * and the board's operations call the others as `board.x?.()`. Delete an entry when its
 * module is imported directly.
 */
export const later = {
  // Groups and the open group.
  /** @type {null|((group: object) => void)} opens a group */
  enterFocus: null,
  /** @type {null|(() => void)} closes the open group */
  exitFocus: null,
  /** @type {null|((e: PointerEvent) => boolean)} whether a press falls inside the open group */
  insideFocused: null,
  /** @type {null|((record: object) => Promise<void>)} the open group adopts a new node */
  adottaSeInFocus: null,
  /** @type {null|(() => Promise<void>)} groups the selection */
  createGroupFromSelection: null,
  /** @type {null|((group: object) => Promise<void>)} dissolves a group and saves */
  ungroup: null,
  /** @type {null|((group: object) => Promise<void>)} asks for a new name */
  renameGroup: null,
  /** @type {null|((group: object, x: number, y: number, world?: {x: number, y: number}) => void)} */
  showGroupMenu: null,
  /** @type {null|((wx: number, wy: number) => object|null)} the group whose area holds a point */
  groupAt: null,
  /** @type {null|((wx: number, wy: number) => object|null)} the group whose label holds a point */
  labelAt: null,
  /** @type {null|((id: string) => void)} starts renaming a group's label in place */
  renameInline: null,
  /** @type {null|((groups: object[]) => void)} gives the group view its records */
  setGroups: null,
  /** @type {null|(() => void)} empties the group view */
  clearGroups: null,
  /** @type {null|((group: object) => void)} redraws one group after its record changed */
  updateGroup: null,
  /** @type {null|((id: string) => void)} removes one group's view */
  removeGroup: null,
  /** @type {null|((nodeId: string) => void)} refits the frame of a node's group */
  refitForNode: null,

  // Clipboard.
  /** @type {null|((records: object[]) => void)} */
  copyNodes: null,
  /** @type {null|(() => Promise<void>)} */
  pasteNodes: null,
  /** @type {() => boolean} */
  hasCopiedNodes: () => false,
  /** @type {null|((record: object) => void)} */
  copyStyle: null,
  /** @type {null|((records: object[]) => void)} */
  pasteStyle: null,
  /** @type {() => boolean} */
  hasCopiedStyle: () => false,

  // Export, shortcuts, printing.
  /** @type {null|(() => Promise<void>)} */
  exportProject: null,
  /** @type {null|(() => Promise<void>)} */
  exportProjectAs: null,
  /** @type {null|(() => void)} */
  openKeysDialog: null,
  /** @type {null|(() => void)} prints the flowchart of a board that has nodes */
  print: null,

  // Derived views.
  /** @type {null|(() => void)} redraws the overview labels at the next frame */
  refreshOverview: null,
  /** @type {null|(() => void)} runs the search again without moving the view */
  rerunSearch: null,
  /** @type {null|(() => void)} empties the search field and its marks */
  clearSearch: null,
};

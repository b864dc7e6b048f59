// The controller's shared state. One project is open at a time.

export const state = {
  /** The open project record, the very object the store holds, or null on the home screen. */
  current: null,
  /** The PDF pane's share of the width it contests with the board. */
  splitRatio: 0.5,
  /** "edit" or "select". */
  cursorMode: 'edit',
  /** The open project's group records: the very objects the store and the group view hold. */
  projectGroups: /** @type {object[]} */ ([]),
  /** Id of the open group, or null. */
  focusedGroupId: /** @type {string|null} */ (null),
  /** The node record connect mode started from, or null when it is off. */
  connectingFrom: /** @type {object|null} */ (null),
  /** Whether a review walk is on: the board is read-only and its view is not saved. */
  studying: false,
};

/**
 * Whether a project taken before an await is still the open one. By id: saving the project record
 * (the delayed viewport save, the end of an import) replaces the open record's object.
 * @param {object|null} project
 * @returns {boolean}
 */
export const stillOpen = (project) => project !== null && state.current?.id === project.id;

/** @param {string} id @returns {HTMLElement} */
export const $ = (id) => /** @type {HTMLElement} */ (document.getElementById(id));

/** @returns {boolean} whether the work screen is the one shown */
export const workVisible = () => !$('work').hidden;

// The geometry and tint rules of group frames: a frame is derived from its members' records every
// time, never stored, so it cannot fall out of step with them. Pure: no DOM.

import { unionBox, growBox } from '../geometry.js';
import { DEFAULT_GROUP_NAME } from '../model.js';
import { nodeGeometry } from './nodestyle.js';

/** Margin between the members and the frame's edge, in world units. */
export const PAD = 16;
/** Extra room above the members for the name label, in world units. */
export const HEADER = 24;
/** A group of one note is no group: with fewer members left it is dissolved. */
export const MIN_MEMBERS = 2;
/** The tint of a group whose colour cannot be read. */
export const FALLBACK_TINT = '120,120,120';
/** @typedef {import('../geometry.js').Box} Box */

const TINT = /^\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*$/;

/**
 * A group's tint as "r,g,b": three whole numbers from 0 to 255; anything else is the grey
 * fallback, so a hand-edited colour never yields an invalid style.
 * @param {unknown} color
 * @returns {string}
 */
export function groupTint(color) {
  if (typeof color !== 'string') return FALLBACK_TINT;
  const m = TINT.exec(color);
  if (!m) return FALLBACK_TINT;
  const parts = [m[1], m[2], m[3]].map(Number);
  return parts.every((v) => v <= 255) ? parts.join(',') : FALLBACK_TINT;
}

/**
 * @param {string} tint "r,g,b" as groupTint returns it
 * @param {number} alpha
 * @returns {string} the tint at that opacity
 */
export const tintAt = (tint, alpha) => `rgba(${tint},${alpha})`;

/**
 * A name as groups keep and show it: one line, runs of white space (a pasted line break) made
 * one space, none at either end; '' for a name that is not text or holds nothing.
 * @param {unknown} name
 * @returns {string}
 */
export function cleanGroupName(name) {
  return typeof name === 'string' ? name.replace(/\s+/g, ' ').trim() : '';
}

/**
 * The name a group shows wherever it is shown (label, overview, print, messages): its own,
 * cleaned, or the default for a record without one.
 * @param {unknown} name
 * @returns {string}
 */
export function groupName(name) {
  return cleanGroupName(name) || DEFAULT_GROUP_NAME;
}

/**
 * The member ids a record lists, each once, in order; a list that is not an array lists none.
 * @param {unknown} nodeIds
 * @returns {string[]}
 */
export function memberIds(nodeIds) {
  if (!Array.isArray(nodeIds)) return [];
  return [...new Set(nodeIds.filter((id) => typeof id === 'string'))];
}

/**
 * The members that are on the board, through a lookup of node records; ids of nodes that are
 * not there are skipped.
 * @param {unknown} nodeIds
 * @param {(id: string) => object|null|undefined} getNode
 * @returns {object[]}
 */
export function presentMembers(nodeIds, getNode) {
  const out = [];
  for (const id of memberIds(nodeIds)) {
    const record = getNode(id);
    if (record) out.push(record);
  }
  return out;
}

/**
 * The frame around member records: PAD around them and HEADER more above, from the records'
 * own sizes (not the drawn heights). Null without members: such a group is not drawn.
 * @param {object[]} members
 * @returns {Box|null}
 */
export function frameBounds(members) {
  const around = unionBox(members.map(nodeGeometry));
  return around && growBox(around, PAD, PAD + HEADER);
}

/**
 * The centre of a node: what decides whether a new node lies inside a frame, since a node made
 * across the border belongs where its body is.
 * @param {object} record
 * @returns {{x: number, y: number}}
 */
export function centreOf(record) {
  const g = nodeGeometry(record);
  return { x: g.x + g.w / 2, y: g.y + g.h / 2 };
}

/**
 * A group's members once some nodes leave it, and whether it must be dissolved: the members
 * left that are still on the board, fewer than two of which make no group.
 * @param {unknown} nodeIds
 * @param {Iterable<string>} leaving
 * @param {(id: string) => boolean} onBoard
 * @returns {{nodeIds: string[], dissolve: boolean}}
 */
export function afterLeaving(nodeIds, leaving, onBoard) {
  const gone = new Set(leaving);
  const kept = memberIds(nodeIds).filter((id) => !gone.has(id) && onBoard(id));
  return { nodeIds: kept, dissolve: kept.length < MIN_MEMBERS };
}

// Whether the user is typing: plain keys and shortcuts hold back while they are.

/**
 * True when a key press belongs to text being typed: a field, an editable text (a node being
 * edited), anything inside them.
 * @param {EventTarget|null} target the key event's target, usually document.activeElement
 * @returns {boolean}
 */
export function isTyping(target) {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  if (target.closest('input, textarea, select')) return true;
  return target instanceof HTMLElement && target.isContentEditable;
}

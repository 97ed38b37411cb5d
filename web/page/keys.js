// Keys as a PC keyboard gives them to a DOS program: characters as their codes, and the keys
// that have none as an extended key, 0 and then the scan code.
const EXTENDED = {
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
  PageDown: 81, Insert: 82, Delete: 83,
};
// Tab is the browser's: it moves the focus, as in any form, and never reaches the program.
const PLAIN = { Enter: 13, Escape: 27, Backspace: 8 };

// The codes a keydown event stands for, or null for one the program does not get.
export function keyCodes(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (event.key in EXTENDED) return [0, EXTENDED[event.key]];
  if (event.key in PLAIN) return [PLAIN[event.key]];
  if (event.key.length === 1) {
    const code = event.key.charCodeAt(0);
    return code < 256 ? [code] : null;
  }
  return null;
}

// The codes of a text given ahead (the address's keys=): each character its own key.
export function textCodes(text) {
  const codes = [];
  for (const character of text) {
    const code = character.charCodeAt(0);
    if (character.length === 1 && code < 256) codes.push(code);
  }
  return codes;
}

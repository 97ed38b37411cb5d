// An 80 x 25 text screen as a PC's console shows the program's bytes: a newline goes to the
// start of the next line, tab stops every 8 columns, a full screen scrolls up by a line, and a
// line that reaches the last column wraps before the next character (not before a newline).
export const COLUMNS = 80;
export const ROWS = 25;
const TAB = 8;

export class Screen {
  constructor() {
    this.lines = Array.from({ length: ROWS }, () => new Array(COLUMNS).fill(' '));
    this.x = 0;
    this.y = 0;
    this.wrapPending = false;
  }

  write(bytes) {
    for (const byte of bytes) this.put(byte);
  }

  put(byte) {
    switch (byte) {
      case 10: this.newLine(); return;
      case 13: this.x = 0; this.wrapPending = false; return;
      case 9:
        this.wrapPending = false;
        this.x = Math.min(COLUMNS - 1, (Math.floor(this.x / TAB) + 1) * TAB);
        return;
      case 8: this.wrapPending = false; this.x = Math.max(0, this.x - 1); return;
      case 7: return;
    }
    if (byte < 32) return;
    if (this.wrapPending) this.newLine();
    this.lines[this.y][this.x] = String.fromCharCode(byte);
    if (this.x === COLUMNS - 1) this.wrapPending = true;
    else this.x += 1;
  }

  newLine() {
    this.x = 0;
    this.wrapPending = false;
    if (this.y === ROWS - 1) {
      this.lines.shift();
      this.lines.push(new Array(COLUMNS).fill(' '));
    } else {
      this.y += 1;
    }
  }

  // The screen's text: 25 lines, trailing blanks dropped.
  text() {
    return this.lines.map((line) => line.join('').replace(/ +$/, '')).join('\n');
  }
}

// The page's 80 x 25 screen shows the program's bytes as a PC's console does.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ROWS, Screen } from '../../web/page/screen.js';

function show(text) {
  const screen = new Screen();
  screen.write(Buffer.from(text, 'latin1'));
  return screen.text().split('\n');
}

test('screen: tab stops every 8 columns, the last column the last stop', () => {
  const cases = [
    ['\tX', '        X'],
    ['abc\tX', 'abc     X'],
    ['abcdefgh\tX', 'abcdefgh        X'],
    ['1234567\tX', '1234567 X'],
    [`${'-'.repeat(76)}\t\tX`, `${'-'.repeat(76)}   X`],
  ];
  for (const [written, shown] of cases) assert.equal(show(written)[0], shown, JSON.stringify(written));
});

test('screen: a newline starts the next line; a full screen scrolls', () => {
  const lines = show('one\ntwo\n\nfour');
  assert.deepEqual(lines.slice(0, 4), ['one', 'two', '', 'four']);
  const many = show(Array.from({ length: 30 }, (_, i) => `line ${i}`).join('\n'));
  assert.equal(many.length, ROWS);
  assert.equal(many[0], 'line 5');
  assert.equal(many[ROWS - 1], 'line 29');
});

test('screen: a full line wraps before the next character, not before a newline', () => {
  const full = 'x'.repeat(80);
  assert.deepEqual(show(`${full}\nnext`).slice(0, 2), [full, 'next']);
  assert.deepEqual(show(`${full}y`).slice(0, 2), [full, 'y']);
});

test('screen: a carriage return goes back to the line\'s start; backspace one column', () => {
  assert.equal(show('abcdef\rXY')[0], 'XYcdef');
  assert.equal(show('abc\bX')[0], 'abX');
});

// Keys on the page reach the program as on the host: the keyboard's extended keys as DOS
// gives them, the on-screen tuning buttons as their letters, Esc as Esc.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, reportLines, runEnd } from './browser.mjs';
import { hostRunTyped } from './host.mjs';

const ESC = '\x1b';

// Each step: [report lines to wait for, what the page is given, what the host's terminal sends].
async function compareTyped(words, steps, type) {
  const host = hostRunTyped(words, '  n ', steps.map(([lines, , bytes]) => [lines, bytes]));
  const { page, errors, done } = await openPage({ args: words, keys: '  n ', autostart: 1 });
  try {
    for (const [lines, key] of steps) {
      await reportLines(page, lines);
      await type(page, key);
    }
    const web = await runEnd(page);
    const expected = await host;
    assert.equal(web.exitCode, 0);
    assert.equal(expected.exitCode, 0);
    assert.equal(web.transcript, expected.transcript);
    assert.deepEqual(errors, []);
    return web;
  } finally {
    await done();
  }
}

test('keys: PgDn, Ins, Del, F1, the arrows and Home act as the host\'s extended keys', async () => {
  const keys = [
    ['PageDown', '\x1b[6~'], ['Insert', '\x1b[2~'], ['Delete', '\x1b[3~'], ['F1', '\x1bOP'],
    ['ArrowUp', '\x1b[A'], ['PageUp', '\x1b[5~'], ['Home', '\x1b[H'], ['End', '\x1b[F'],
    ['F10', '\x1b[21~'], ['Escape', ESC],
  ];
  const steps = keys.map(([name, bytes], i) => [i + 1, name, bytes]);
  const web = await compareTyped('440', steps, (page, name) => page.keyboard.press(name));
  // PgDn acts as Q (+100 Hz) and Ins as R (+0.1 Hz).
  assert.match(web.transcript, /Frequency requested= 540 Hz/);
  assert.match(web.transcript, /Frequency requested= 540\.1 Hz/);
});

test('keys: the on-screen buttons are the tuning keys and Esc', async () => {
  const buttons = [['q', 'q'], ['w', 'w'], ['t', 't'], ['z', 'z'], ['b', 'b'], ['esc', ESC]];
  const steps = buttons.map(([button, bytes], i) => [i + 1, button, bytes]);
  const web = await compareTyped('35', steps, (page, button) =>
    page.click(button === 'esc' ? '#tuning .esc' : `#tuning button[data-key="${button}"]`));
  assert.match(web.transcript, /Frequency requested= 145\.01 Hz/);
});

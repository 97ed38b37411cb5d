// The page prints, byte for byte, what the host wavor prints for the same words and keys, and
// ends with the same exit code.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, reportLines, runEnd } from './browser.mjs';
import { hostRun, hostRunTyped } from './host.mjs';

const ESC = '\x1b';
const CASES = [
  { name: 'the increment error', args: '35 45 /I:20', keys: '', exitCode: 1 },
  { name: 'the usage help read to its end', args: '/H', keys: ' '.repeat(20), exitCode: 0 },
  { name: 'every start-up page, then the sweep', args: '35 36 /C:1', keys: `  y${' '.repeat(40)}`,
    exitCode: 0 },
  { name: 'a summary left with Esc', args: '35 45', keys: `  n${ESC}`, exitCode: 0 },
  { name: 'a sweep run to its end', args: '35 36 /C:1', keys: '  n ', exitCode: 0 },
];

for (const run of CASES) {
  test(`transcript: ${run.name} (wavor ${run.args})`, async () => {
    const host = hostRun(run.args, run.keys);
    const { page, errors, done } = await openPage({ args: run.args, keys: run.keys, autostart: 1 });
    try {
      const web = await runEnd(page);
      const expected = await host;
      assert.equal(web.error, null);
      assert.equal(expected.exitCode, run.exitCode);
      assert.equal(web.exitCode, run.exitCode);
      assert.ok(web.transcript.length > 0);
      assert.equal(web.transcript, expected.transcript);
      assert.deepEqual(errors, []);
    } finally {
      await done();
    }
  });
}

test('transcript: a keyboard run with q, w, z and Esc (wavor 440)', async () => {
  // Each key is typed once the tone it changes has been reported, on both.
  const keys = ['q', 'w', 'z', ESC];
  const steps = keys.map((key, i) => [i + 1, key]);
  const host = hostRunTyped('440', '  n ', steps);
  const { page, errors, done } = await openPage({ args: '440', keys: '  n ', autostart: 1 });
  try {
    for (const [lines, key] of steps) {
      await reportLines(page, lines);
      await page.keyboard.press(key === ESC ? 'Escape' : key);
    }
    const web = await runEnd(page);
    const expected = await host;
    assert.equal(expected.exitCode, 0);
    assert.equal(web.exitCode, 0);
    assert.equal((web.transcript.match(/Frequency requested=/g) ?? []).length, 4);
    assert.equal(web.transcript, expected.transcript);
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

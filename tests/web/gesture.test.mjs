// Sound from the visitor's first gesture, in chromium as it comes (sound only after a click, a
// tap or a key): a shared link that starts a run waits silently at its first hold, says what to
// do, and sounds from the first click anywhere, its recording holding the whole first hold.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, recordedRun, reportLines, runEnd } from './browser.mjs';
import { soundingSpan } from './measure.mjs';

const NO_AUTOPLAY = { autoplay: false };
const QUANTUM = 128;  // frames of one audio render quantum

test('gesture: ?autostart=1 waits at its first hold until a click on the screen, then sounds', async () => {
  const { page, errors, done } = await openPage({ args: '35 36 /C:1', keys: '  n ', autostart: 1 },
                                                null, NO_AUTOPLAY);
  try {
    await reportLines(page, 1);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const before = await page.evaluate(() => ({
      state: window.wavor.run.sound.context.state,
      rendered: window.wavor.run.sound.startTime,
      lines: (window.wavor.transcript().match(/Frequency requested=/g) ?? []).length,
      status: document.getElementById('status').textContent,
      runDisabled: document.getElementById('run').disabled,
    }));
    assert.equal(before.state, 'suspended');
    assert.equal(before.rendered, null, 'nothing is played before the click');
    assert.equal(before.lines, 1, 'the sweep waits at its first tone');
    assert.match(before.status, /tap anywhere to hear it/);
    assert.equal(before.runDisabled, false);

    await page.click('#screen');
    await page.waitForFunction(() => window.wavor.run.sound.context.state === 'running');
    assert.equal(await page.$eval('#status', (p) => p.textContent), '');
    const { run, rate, samples, log } = await recordedRun(page);
    assert.equal(run.exitCode, 0);
    assert.deepEqual(errors, []);
    const hold = Math.round(2.01 * rate);
    assert.deepEqual(log.rows.map((row) => [row.event, Number(row.frame)]),
                     [['start', 0], ['step', hold], ['stop', 2 * hold]]);
    // Sound from the recording's start (within the band-limited edge's rise) for two holds.
    const span = soundingSpan(samples, 0.02);
    assert.ok(span.first < QUANTUM, `the tone starts at frame ${span.first}`);
    assert.ok(Math.abs(span.last - span.first - 2 * hold) <= 2,
              `the tone sounds ${span.last - span.first} frames, not ${2 * hold}`);
    assert.match(await page.$eval('#status', (p) => p.textContent),
                 /^The run has ended: 2 tones, 4\.02 s of tone; the last 36 Hz \(produced 36\.000965 Hz\)\.$/);
  } finally {
    await done();
  }
});

test('gesture: a key pressed on the page is a gesture too, and reaches the program', async () => {
  const { page, errors, done } = await openPage({ args: '440', autostart: 1 }, null, NO_AUTOPLAY);
  try {
    await page.waitForFunction(() => window.wavor.transcript().includes('Press ANY key'));
    await page.waitForFunction(() => /tap anywhere to hear it/.test(document.getElementById('status').textContent));
    for (const key of [' ', ' ', 'n', ' ']) await page.keyboard.press(key);
    await reportLines(page, 1);
    await page.waitForFunction(() => window.wavor.run.sound.context.state === 'running');
    await page.keyboard.press('Escape');
    const run = await runEnd(page);
    assert.equal(run.exitCode, 0);
    assert.ok(await page.$('#download-wav'));
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

// A run that ends before any tone has nothing to say about sound.
for (const [what, query] of [['the increment error', { args: '35 45 /I:20' }],
                             ['the usage help left with Esc', { args: '/H', keys: '\x1b' }]]) {
  test(`gesture: ${what} ends with no word about sound`, async () => {
    const { page, errors, done } = await openPage({ ...query, autostart: 1 }, null, NO_AUTOPLAY);
    try {
      const run = await runEnd(page);
      const status = await page.$eval('#status', (p) => p.textContent);
      assert.equal(status, run.exitCode === 0 ? 'The run has ended.' : `The run has ended with exit code ${run.exitCode}.`);
      assert.deepEqual(errors, []);
    } finally {
      await done();
    }
  });
}

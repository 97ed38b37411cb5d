// Every hold of a sweep lasts exactly its hundredths of the sound, to the frame, whatever the
// audio's latency and however busy the page's thread: the program runs ahead of the audio on
// the audio's clock, so no write comes after its moment.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, recordedRun } from './browser.mjs';
import { soundingSpan } from './measure.mjs';

// The page's thread blocked `ms` of every `every` ms, from the page's start.
const busyThread = (ms, every) => (page) => page.evaluateOnNewDocument((busy, period) => {
  setInterval(() => {
    const until = performance.now() + busy;
    while (performance.now() < until) { /* busy */ }
  }, period);
}, ms, every);

const CASES = [
  { name: 'the default latency', query: {} },
  { name: '?latency=0.05', query: { latency: '0.05' } },
  { name: '?latency=0.2', query: { latency: '0.2' } },
  { name: 'the page\'s thread blocked 150 ms every 330 ms', query: {}, beforeLoad: busyThread(150, 330) },
  { name: 'the page\'s thread blocked 200 ms every 400 ms', query: {}, beforeLoad: busyThread(200, 400) },
];

for (const { name, query, beforeLoad } of CASES) {
  test(`holds: 35 37 /S:1 /C:2 at ${name}, every hold 2.01 s to the frame`, async () => {
    const { page, errors, done } = await openPage(
      { args: '35 37 /S:1 /C:2', keys: '  n ', autostart: 1, ...query }, beforeLoad ?? null);
    try {
      const { run, rate, samples, log } = await recordedRun(page);
      assert.equal(run.exitCode, 0);
      assert.deepEqual(errors, []);
      const hold = Math.round(2.01 * rate);
      assert.deepEqual(log.rows.map((row) => [row.event, row.requested_hz, Number(row.frame)]),
                       [['start', '35', 0], ['step', '36', hold], ['step', '37', 2 * hold],
                        ['turn', '36', 3 * hold], ['step', '35', 4 * hold], ['stop', '35', 5 * hold]]);
      assert.deepEqual(log.rows.map((row) => row.seconds),
                       ['0.000000', '2.010000', '4.020000', '6.030000', '8.040000', '10.050000']);
      // The recording: five holds from the first edge to the gate's closing.
      let level = 0;
      for (let i = 0; i < rate; i += 1) level = Math.max(level, Math.abs(samples[i]));
      const span = soundingSpan(samples, level / 2);
      const holds = log.rows.slice(1).map((row, i) => (Number(row.frame) - Number(log.rows[i].frame)) / rate);
      console.log(`${name}: holds in the log ${holds.map((h) => h.toFixed(6)).join(', ')} s; ` +
                  `sounding in the recording ${((span.last - span.first) / rate).toFixed(5)} s for five`);
      assert.ok(Math.abs(span.last - span.first - 5 * hold) <= 2,
                `sounded ${span.last - span.first} frames, not ${5 * hold}`);
      assert.equal(await page.evaluate(() => window.wavor.run.sound.lateWrites ?? 0), 0);
    } finally {
      await done();
    }
  });
}

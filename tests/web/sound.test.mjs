// What the page's audio worklet plays, as its WAV download holds it: the tone at
// 1193180 / divisor, free of energy away from its harmonics, holds of 2.01 s; the tone log's
// rows at the same frames; a retune played within 30 ms of the key.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { download, openPage, recordedRun, reportLines, runEnd } from './browser.mjs';
import { hostRenderLog } from './host.mjs';
import { crossingFrequency, median, nonHarmonicDb, parseCsv, soundingSpan } from './measure.mjs';

const TIMER_HZ = 1193180;
const QUANTUM = 128;  // frames of one audio render quantum
const HOST_LOG_HEADER = 'utc,seconds,event,key,why,requested_hz,divisor,produced_hz,count,frame';

test('sound: a sweep of four tones, measured in the recording and placed by the log', async () => {
  const { page, errors, done } = await openPage({ args: '35 38 /C:1', keys: '  n ', autostart: 1 });
  try {
    const { run, rate, samples, log } = await recordedRun(page);
    assert.equal(run.exitCode, 0);
    assert.deepEqual(errors, []);
    assert.equal(log.header, HOST_LOG_HEADER);
    assert.deepEqual(log.rows.map((row) => row.event), ['start', 'step', 'step', 'step', 'stop']);
    assert.equal(log.rows[4].why, 'sweep_end');

    const hold = 2.01 * rate;
    const tones = [3500, 3600, 3700, 3800];
    tones.forEach((centihertz, i) => {
      const row = log.rows[i];
      const divisor = Math.floor(119318000 / centihertz);
      assert.equal(Number(row.divisor), divisor);
      assert.equal(row.requested_hz, String(centihertz / 100));
      // Each tone starts a whole number of holds after the first, to within one quantum.
      assert.ok(Math.abs(Number(row.frame) - i * hold) <= QUANTUM, `tone ${i} at frame ${row.frame}`);
    });
    assert.ok(Math.abs(Number(log.rows[4].frame) - 4 * hold) <= QUANTUM);

    // The host's render of the same sweep at the same rate logs the same rows (but the wall
    // time): the same seconds by the audio clock, the same frames of the recording.
    const folder = mkdtempSync(path.join(tmpdir(), 'wavor-web-'));
    try {
      const host = parseCsv(await hostRenderLog('35 38 /C:1', rate, folder));
      assert.equal(host.header, log.header);
      const withoutUtc = (rows) => rows.map(({ utc, ...rest }) => rest);
      assert.deepEqual(withoutUtc(log.rows), withoutUtc(host.rows));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }

    // The sound itself: from the first edge to the gate's closing, four holds.
    let level = 0;
    for (let i = Math.round(0.5 * rate); i < 1.5 * rate; i += 1) level = Math.max(level, Math.abs(samples[i]));
    const span = soundingSpan(samples, level / 2);
    assert.ok(Math.abs(span.last - span.first - 4 * hold) <= QUANTUM,
              `sounded ${(span.last - span.first) / rate} s`);

    for (let i = 0; i < tones.length; i += 1) {
      const divisor = Number(log.rows[i].divisor);
      const expected = TIMER_HZ / divisor;
      const from = Number(log.rows[i].frame) + Math.round(0.2 * rate);
      const to = Number(log.rows[i + 1].frame) - Math.round(0.05 * rate);
      const measured = crossingFrequency(samples, from, to, rate);
      const ppm = (measured / expected - 1) * 1e6;
      assert.ok(Math.abs(ppm) <= 1, `tone ${i}: ${measured} Hz against ${expected} Hz (${ppm} ppm)`);
      const db = nonHarmonicDb(samples, from, 65536, rate, expected);
      console.log(`tone ${expected.toFixed(6)} Hz: ${ppm.toFixed(3)} ppm, non-harmonic ${db.toFixed(1)} dB`);
      assert.ok(db <= -90, `tone ${i}: non-harmonic energy ${db} dB`);
    }
  } finally {
    await done();
  }
});

test('sound: a key retunes the tone within 30 ms (median), and the log names each key', async () => {
  const { page, errors, done } = await openPage({ args: '440', keys: '  n ', autostart: 1 });
  try {
    const keys = 16;
    for (let i = 1; i <= keys; i += 1) {
      await reportLines(page, i);
      await new Promise((resolve) => setTimeout(resolve, 60));
      await page.keyboard.press(i % 2 ? 'q' : 'z');
    }
    await reportLines(page, keys + 1);
    await new Promise((resolve) => setTimeout(resolve, 100));
    await page.keyboard.press('Escape');
    await runEnd(page);
    assert.deepEqual(errors, []);
    const latencies = await page.evaluate(() => window.wavor.run.retuneLatencies());
    assert.equal(latencies.length, keys);
    const rendered = median(latencies);
    console.log(`retune latency over ${keys} keys: median ${rendered.toFixed(1)} ms`);
    assert.ok(rendered <= 30, `median retune latency ${rendered} ms`);

    const log = parseCsv((await download(page, '#download-csv')).toString('latin1'));
    const rows = log.rows;
    assert.equal(rows[0].event, 'start');
    assert.deepEqual(rows.slice(1, -1).map((row) => [row.event, row.key]),
                     Array.from({ length: keys }, (_, i) => ['retune', i % 2 ? 'z' : 'q']));
    assert.equal(rows.at(-1).event, 'stop');
    assert.equal(rows.at(-1).why, 'esc');
    assert.equal(rows.at(-1).key, 'Esc');
    const frames = rows.map((row) => Number(row.frame));
    for (let i = 1; i < frames.length; i += 1) assert.ok(frames[i] > frames[i - 1]);
  } finally {
    await done();
  }
});

// Nothing is offered that holds nothing: no WAV without a sample, no CSV of a header alone.
for (const [what, query] of [['the increment error', { args: '35 45 /I:20', autostart: 1 }],
                             ['the usage help left with Esc', { args: '/H', keys: '\x1b', autostart: 1 }]]) {
  test(`sound: ${what}, ending before any tone, offers nothing to save and says so`, async () => {
    const { page, errors, done } = await openPage(query);
    try {
      await runEnd(page);
      assert.deepEqual(await page.$$eval('#downloads a', (links) => links.map((link) => link.id)), []);
      assert.equal(await page.$eval('#downloads', (p) => p.textContent),
                   'No tone sounded, so there is no recording or tone log to save.');
      assert.deepEqual(errors, []);
    } finally {
      await done();
    }
  });
}

test('sound: without audio the run goes on silently, timed by the page\'s clock, and says so', async () => {
  const noAudio = (page) => page.evaluateOnNewDocument(() => {
    window.AudioContext = class { constructor() { throw new Error('no audio here'); } };
  });
  const { page, errors, done } = await openPage({ args: '35 36 /C:1', keys: '  n ', autostart: 1 }, noAudio);
  try {
    const started = Date.now();
    const run = await runEnd(page);
    const seconds = (Date.now() - started) / 1000;
    assert.equal(run.exitCode, 0);
    assert.equal((run.transcript.match(/Frequency requested=/g) ?? []).length, 2);
    assert.ok(seconds >= 4.02 && seconds < 10, `two holds took ${seconds} s`);
    assert.match(await page.$eval('#status', (p) => p.textContent), /No sound/);
    assert.equal(await page.$('#download-wav'), null);
    const log = parseCsv((await download(page, '#download-csv')).toString('latin1'));
    assert.deepEqual(log.rows.map((row) => row.event), ['start', 'step', 'stop']);
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

test('sound: a sweep\'s report line shows on the screen when its tone is heard, not before', async () => {
  const { page, errors, done } = await openPage({ args: '35 36 /C:1', keys: '  n ', autostart: 1 });
  try {
    // The audio's time when the step's line reaches the program's transcript, and the screen.
    await page.evaluate(() => new Promise((resolve) => {
      window.seen = {};
      const lines = (text) => (text.match(/Frequency requested=/g) ?? []).length;
      const look = () => {
        const time = window.wavor.run?.sound.context?.currentTime;
        if (window.seen.written === undefined && lines(window.wavor.transcript()) >= 2) window.seen.written = time;
        if (lines(document.getElementById('screen').textContent) >= 2) {
          window.seen.shown = time;
          resolve();
        } else {
          requestAnimationFrame(look);
        }
      };
      look();
    }));
    await runEnd(page);
    assert.deepEqual(errors, []);
    const { written, shown, step } = await page.evaluate(() => {
      const { run } = window.wavor;
      // The step's gate write is the last to open the gate.
      return { ...window.seen, step: run.sound.startTime + run.clockOf(run.lastOpened) / 1193180 };
    });
    assert.ok(step - written >= 0.2, `the program wrote the line ${step - written} s ahead of its tone`);
    assert.ok(shown >= step - 0.005 && shown <= step + 0.05,
              `the line showed at ${shown}, its tone at ${step}`);
  } finally {
    await done();
  }
});

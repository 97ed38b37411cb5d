// The volume: quieter than the host by default, set in dB, remembered on the device, and
// applied alike to what is heard and to the recording.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { download, openPage, runEnd } from './browser.mjs';
import { readWav } from './measure.mjs';

const SPEAKER_PEAK = 0.501187;  // the speaker's own level, -6 dB of full scale

// A run of the words in the address: its pages passed by keys, its tone recorded for a moment.
async function recordedPeakDb(page) {
  await page.click('#run');
  await page.waitForFunction(() => window.wavor.transcript().length > 0);
  for (const key of [' ', ' ', 'n', ' ']) await page.keyboard.press(key);
  await page.waitForFunction(() => (window.wavor.transcript().match(/Frequency requested=/g) ?? []).length >= 1);
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.keyboard.press('Escape');
  await runEnd(page);
  // The steady tone's peak, away from the gate's opening and closing.
  const { rate, samples } = readWav(await download(page, '#download-wav'));
  let peak = 0;
  for (let i = Math.round(0.05 * rate); i < samples.length - 0.1 * rate; i += 1) {
    peak = Math.max(peak, Math.abs(samples[i]));
  }
  return 20 * Math.log10(peak);
}

test('volume: -20 dB at first, the level chosen kept for the next visit and in the recording', async () => {
  const { page, errors, done } = await openPage({ args: '440' });
  try {
    assert.equal(await page.$eval('#volume', (input) => input.value), '-20');
    assert.equal(await page.$eval('#volume-db', (output) => output.textContent), '\u221220 dB');
    const first = await recordedPeakDb(page);
    assert.ok(Math.abs(first - -20) < 0.05, `recorded at ${first} dB`);

    // The slider moved to -12 dB: shown, kept, and heard on the next visit.
    await page.$eval('#volume', (input) => {
      input.value = '-12';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal(await page.$eval('#volume-db', (output) => output.textContent), '\u221212 dB');
    await page.reload();
    assert.equal(await page.$eval('#volume', (input) => input.value), '-12');
    const chosen = await recordedPeakDb(page);
    assert.ok(Math.abs(chosen - -12) < 0.05, `recorded at ${chosen} dB`);
    assert.ok(10 ** (chosen / 20) < SPEAKER_PEAK);
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

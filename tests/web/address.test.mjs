// The address carries a run: its words (?args=), keys typed ahead (?keys=) and ?autostart=1;
// a run started by the Run button puts its words in the address, so it can be shared.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, reportLines, runEnd } from './browser.mjs';
import { hostRun } from './host.mjs';

test('address: ?args= fills the command line; Run starts it with the keys typed ahead', async () => {
  const words = '35 45 /S:3';
  const keys = '  n\x1b';
  const host = hostRun(words, keys);
  const { page, done } = await openPage({ args: words, keys });
  try {
    assert.equal(await page.$eval('#line', (field) => field.value), words);
    // Nothing runs before the click.
    assert.equal(await page.evaluate(() => window.wavor.run), null);
    await page.click('#run');
    const web = await runEnd(page);
    assert.equal(web.transcript, (await host).transcript);
    const address = new URL(page.url());
    assert.equal(address.searchParams.get('args'), words);
    assert.equal(address.searchParams.get('autostart'), null);
    // The screen on the page is the program's screen.
    const shown = await page.$eval('#screen', (view) => view.textContent);
    assert.equal(shown, web.screen);
  } finally {
    await done();
  }
});

test('address: words typed in the field go into the address for the next visitor', async () => {
  const { page, done } = await openPage({});
  try {
    await page.type('#line', '35 36 /C:1');
    await page.click('#run');
    await page.waitForFunction(() => window.wavor.transcript().length > 0);
    const address = new URL(page.url());
    assert.equal(address.searchParams.get('args'), '35 36 /C:1');
    await page.keyboard.press('Escape');
    const web = await runEnd(page);
    assert.equal(web.exitCode, 0);
  } finally {
    await done();
  }
});

test('address: a second run on the same page starts afresh', async () => {
  const { page, errors, done } = await openPage({ args: '35 45 /I:20', autostart: 1 });
  try {
    const first = await runEnd(page);
    assert.equal(first.exitCode, 1);
    await page.$eval('#line', (field) => { field.value = ''; });
    await page.type('#line', '35 45 /I:30');
    await page.click('#run');
    await page.waitForFunction(() => window.wavor.run.ended && window.wavor.transcript().includes('30 Hertz'));
    const second = await runEnd(page);
    assert.equal(second.exitCode, 1);
    assert.ok(!second.transcript.includes('20 Hertz'));
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

test('address: Run during a run gives it up and starts the words now in the command line', async () => {
  const { page, errors, done } = await openPage({ args: '440', keys: '  n ', autostart: 1 });
  try {
    await reportLines(page, 1);
    await page.evaluate(() => { window.firstRun = window.wavor.run; });
    assert.equal(await page.$eval('#run', (button) => button.disabled), false);
    await page.$eval('#line', (field) => { field.value = ''; });
    await page.type('#line', '35 45 /I:20');
    await page.click('#run');
    const second = await runEnd(page);
    assert.equal(second.exitCode, 1);
    assert.ok(!second.transcript.includes('Frequency requested='));
    // The first run is silent and its program stopped; the screen is the second's alone.
    assert.equal(await page.evaluate(() => window.firstRun.sound.context.state), 'closed');
    assert.equal(await page.evaluate(() => window.firstRun.ended && window.firstRun !== window.wavor.run), true);
    assert.equal(await page.$eval('#screen', (view) => view.textContent), second.screen);
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

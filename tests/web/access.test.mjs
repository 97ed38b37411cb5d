// The page for keyboard and screen-reader visitors: Tab and Shift+Tab walk every control during
// a run without a key reaching the program, the focus is plainly drawn, axe-core finds nothing
// before, during and after a run, and the live region reads out each new line, a retune's
// report line alone.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { openPage, reportLines, runEnd } from './browser.mjs';

const require = createRequire(path.join(process.env.WAVOR_WEB_TESTS_DIR ?? '.', 'package.json'));
const AXE = require.resolve('axe-core/axe.min.js');

async function axeViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const results = await page.evaluate(() => window.axe.run(document));
  return results.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  return element.id || `${element.tagName.toLowerCase()}:${element.textContent.trim()}`;
});

const reportCount = (page) => page.evaluate(
  () => (window.wavor.transcript().match(/Frequency requested=/g) ?? []).length);

test('access: Tab and Shift+Tab walk every control during a run; no key reaches the program', async () => {
  const { page, errors, done } = await openPage({ args: '440', keys: '  n ', autostart: 1 });
  try {
    await reportLines(page, 1);
    const buttons = await page.$$eval('#tuning button', (all) => all.map((b) => `button:${b.textContent.trim()}`));
    await page.focus('#line');
    const forward = [await focused(page)];
    for (let i = 0; i < 40 && (forward.length === 1 || forward.at(-1) !== 'line'); i += 1) {
      await page.keyboard.press('Tab');
      const now = await focused(page);
      if (now !== 'body:') forward.push(now);  // the browser's own bar, between the last and first
      else forward.push(await (async () => { await page.keyboard.press('Tab'); return focused(page); })());
    }
    assert.equal(forward.at(-1), 'line', `Tab never came back: ${forward.join(' > ')}`);
    for (const stop of ['run', 'volume', 'screen', ...buttons]) {
      assert.ok(forward.includes(stop), `Tab passes ${stop}: ${forward.join(' > ')}`);
    }
    assert.ok(forward.indexOf('screen') > forward.indexOf('run'));
    assert.ok(forward.indexOf(buttons[0]) > forward.indexOf('screen'));

    // The focus ring on the screen and on a button, drawn by keyboard focus.
    await page.focus('#line');
    const rings = [];
    for (let i = 0; i < 6; i += 1) {
      await page.keyboard.press('Tab');
      rings.push(await page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return [document.activeElement.id || document.activeElement.tagName, style.outlineStyle, parseFloat(style.outlineWidth)];
      }));
    }
    for (const [what, style, width] of rings) {
      assert.ok(style !== 'none' && width >= 2, `${what}: focus drawn ${style} ${width} px`);
    }

    await page.focus('#screen');
    for (let i = 0; i < 5; i += 1) await page.keyboard.down('Shift'), await page.keyboard.press('Tab'), await page.keyboard.up('Shift');
    assert.equal(await reportCount(page), 1, 'a Tab reached the program');
    assert.equal(await page.evaluate(() => window.wavor.run.keys.codes.length), 0);
    await page.focus('#screen');
    await page.keyboard.press('Escape');
    await runEnd(page);
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

test('access: axe-core finds nothing before, during and after a run; a retune is read out', async () => {
  const { page, errors, done } = await openPage({ args: '440', keys: '  n ' });
  try {
    await page.waitForFunction(() => document.readyState === 'complete');
    assert.deepEqual(await axeViolations(page), [], 'before a run');
    assert.equal(await page.$$eval('h1', (all) => all.length), 1);

    await page.click('#run');
    await reportLines(page, 1);
    assert.deepEqual(await axeViolations(page), [], 'during a run');
    await page.keyboard.press('q');
    await reportLines(page, 2);
    const report = (await page.evaluate(() => window.wavor.transcript())).trimEnd().split('\n').at(-1);
    assert.match(report, /^Frequency requested= 540 Hz/);
    await page.waitForFunction((line) => document.getElementById('spoken').textContent === line, {}, report);
    assert.equal(await page.$eval('#spoken', (p) => p.getAttribute('aria-live')), 'polite');

    await page.keyboard.press('Escape');
    await runEnd(page);
    assert.deepEqual(await axeViolations(page), [], 'after a run');
    assert.deepEqual(errors, []);
  } finally {
    await done();
  }
});

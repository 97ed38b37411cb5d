// The page fits the window it is given: a phone upright and on its side, a desktop, a desktop
// at 200 % zoom. Before, during and after a run the 80 x 25 screen lies inside the view with
// every column shown and its text large enough to read, and the command line, the volume, Run,
// the program's keys, the status and at the end the downloads all stay in view, with nothing
// to scroll to.
// With WAVOR_WEB_SHOTS set to a folder, each view is saved there as a PNG to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import path from 'node:path';

import { openPage, reportLines, runEnd } from './browser.mjs';

const VIEWS = [
  { name: '390x844', width: 390, height: 844, scale: 3, touch: true },
  { name: '844x390', width: 844, height: 390, scale: 3, touch: true },
  { name: '1280x800', width: 1280, height: 800, scale: 1, touch: false },
  { name: '1280x800-zoom200', width: 640, height: 400, scale: 2, touch: false },
];
const LEGIBLE_PX = 7;
const CONTROLS = ['#line', '#run', '#volume', '#screen', '#status', ...'qwertzxcvb'.split('').map(
  (key) => `#tuning button[data-key="${key}"]`), '#tuning button[data-code="13"]',
  '#tuning button[data-code="32"]', '#tuning button[data-key="y"]', '#tuning button[data-key="n"]',
  '#tuning .esc'];

async function measure(page, more = []) {
  return page.evaluate((selectors) => {
    const screen = document.getElementById('screen');
    const style = getComputedStyle(screen);
    // The width 80 of the screen's characters take, against the room inside its padding.
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(80);
    screen.append(probe);
    const columns = probe.getBoundingClientRect().width;
    probe.remove();
    const room = screen.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const outside = [];
    for (const selector of selectors) {
      const box = document.querySelector(selector).getBoundingClientRect();
      if (box.width === 0 || box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 ||
          box.bottom > innerHeight + 0.5) {
        outside.push(`${selector} at ${[box.left, box.top, box.right, box.bottom].map(Math.round)}`);
      }
    }
    return {
      columns, room, fontPx: parseFloat(style.fontSize), outside,
      lines: screen.scrollHeight - screen.clientHeight,
      scroll: [document.documentElement.scrollWidth - innerWidth,
               document.documentElement.scrollHeight - innerHeight],
    };
  }, [...CONTROLS, ...more]);
}

function checkFits(view, when, figures) {
  const what = `${view.name} ${when}`;
  assert.ok(figures.columns <= figures.room + 0.5,
            `${what}: 80 columns take ${figures.columns} px of ${figures.room}`);
  assert.ok(figures.lines <= 0, `${what}: the screen's 25 lines are cut by ${figures.lines} px`);
  assert.ok(figures.fontPx >= LEGIBLE_PX, `${what}: the screen's text is ${figures.fontPx} px`);
  assert.deepEqual(figures.outside, [], `${what}: out of view`);
  assert.deepEqual(figures.scroll, [0, 0], `${what}: the page scrolls`);
}

for (const view of VIEWS) {
  test(`layout: ${view.name}, before and during a run`, async () => {
    const setView = (page) => page.setViewport({
      width: view.width, height: view.height, deviceScaleFactor: view.scale,
      isMobile: view.touch, hasTouch: view.touch,
    });
    const { page, errors, done } = await openPage({ args: '35 45' }, setView);
    const shots = process.env.WAVOR_WEB_SHOTS;
    try {
      await page.waitForFunction(() => document.readyState === 'complete');
      checkFits(view, 'before a run', await measure(page));
      if (shots) await page.screenshot({ path: path.join(shots, `${view.name}-before.png`) });

      await (view.touch ? page.tap('#run') : page.click('#run'));
      // The title page, with lines of 78 columns.
      await page.waitForFunction(() => window.wavor.screenText().includes('FULLY CONSCIOUS STATE'));
      checkFits(view, 'at the title page', await measure(page));
      // Through the pages by the keys' buttons on a touch screen, by the keyboard on a desktop.
      for (const [button, key] of [['32', ' '], ['32', ' '], ['n', 'n'], ['32', ' ']]) {
        const selector = button === 'n' ? '#tuning button[data-key="n"]' : `#tuning button[data-code="${button}"]`;
        await (view.touch ? page.tap(selector) : page.keyboard.press(key));
      }
      await reportLines(page, 1);
      checkFits(view, 'during the sweep', await measure(page));
      if (shots) await page.screenshot({ path: path.join(shots, `${view.name}-during.png`) });

      // At the end: the closing words and the downloads in view too.
      await (view.touch ? page.tap('#tuning .esc') : page.keyboard.press('Escape'));
      await runEnd(page);
      checkFits(view, 'after the run', await measure(page, ['#download-wav', '#download-csv']));
      if (shots) await page.screenshot({ path: path.join(shots, `${view.name}-after.png`) });
      assert.deepEqual(errors, []);
    } finally {
      await done();
    }
  });
}

// The program waits for keys and polls the clock without freezing the page: while a sweep
// holds its tones and while a keyboard tone waits for a key, the page's own timers keep
// running.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage, reportLines } from './browser.mjs';

// The longest gap, in ms, between the ticks of a 10 ms interval timer over `ms`.
function longestGap(page, ms) {
  return page.evaluate((duration) => new Promise((resolve) => {
    let last = performance.now();
    let longest = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 10);
    setTimeout(() => { clearInterval(timer); resolve(longest); }, duration);
  }), ms);
}

for (const [what, args] of [['a sweep holds its tones', '35 45'], ['a keyboard tone waits', '440']]) {
  test(`responsive: the page's timers run while ${what}`, async () => {
    const { page, errors, done } = await openPage({ args, keys: '  n ', autostart: 1 });
    try {
      await reportLines(page, 1);
      const gap = await longestGap(page, 1500);
      assert.ok(gap < 100, `the page was held up for ${gap} ms`);
      assert.deepEqual(errors, []);
    } finally {
      await done();
    }
  });
}

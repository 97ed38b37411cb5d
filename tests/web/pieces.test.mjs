// The page's pieces that need no browser: the tone log's texts as the host's log writes them,
// and the latency the address asks for.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { latencyHint } from '../../web/page/sound.js';
import { keyText, producedHzText, requestedHzText } from '../../web/page/tone-log.js';

test('tone log: requested and produced frequencies, and keys, written as the host writes them', () => {
  const requested = [[3500, '35'], [44000, '440'], [44012, '440.12'], [65535, '655.35'], [1821, '18.21']];
  for (const [centihertz, text] of requested) assert.equal(requestedHzText(centihertz), text);
  const produced = [[34090, '35.000880'], [2711, '440.125414'], [1, '1193180.000000'], [0, '18.206481']];
  for (const [divisor, text] of produced) assert.equal(producedHzText(divisor), text);
  const keys = [[113, 'q'], [81, 'Q'], [32, 'space'], [13, 'enter'], [27, 'esc'], [8, 'backspace'],
                [9, 'tab'], [1, '0x01'], [200, '0xc8']];
  for (const [key, text] of keys) assert.equal(keyText(key), text);
});

test('address: latency= takes seconds or the browser\'s words; anything else is the least', () => {
  const cases = [[null, 0], ['', 0], ['0.05', 0.05], ['0', 0], ['interactive', 'interactive'],
                 ['playback', 'playback'], ['-1', 0], ['soon', 0]];
  for (const [text, hint] of cases) assert.equal(latencyHint(text), hint, String(text));
});

// The page's pieces that need no browser: the tone log's texts as the host's log writes them,
// the latency the address asks for, the volume, the closing words' times, the keys, and the
// scripts the page fetches up front.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { keyCodes } from '../../web/page/keys.js';
import { latencyHint } from '../../web/page/sound.js';
import { durationText, keyText, producedHzText, requestedHzText } from '../../web/page/tone-log.js';
import { gainOf, volumeDb, volumeText } from '../../web/page/volume.js';

test('tone log: requested and produced frequencies, and keys, written as the host writes them', () => {
  const requested = [[3500, '35'], [44000, '440'], [44012, '440.12'], [65535, '655.35'], [1821, '18.21']];
  for (const [centihertz, text] of requested) assert.equal(requestedHzText(centihertz), text);
  const produced = [[34090, '35.000880'], [2711, '440.125414'], [1, '1193180.000000'], [0, '18.206481']];
  for (const [divisor, text] of produced) assert.equal(producedHzText(divisor), text);
  const keys = [[113, 'q'], [81, 'Q'], [32, 'Space'], [13, 'Enter'], [27, 'Esc'], [8, 'Backspace'],
                [9, 'Tab'], [1, 'Ctrl-A'], [200, '0xc8'], [0x100 | 81, 'PgDn'], [0x100 | 59, 'F1'],
                [0x100 | 84, 'Shift-F1'], [0x100 | 140, 'Alt-F12'], [0x100 | 141, 'Ctrl-Up']];
  for (const [key, text] of keys) assert.equal(keyText(key), text);
});

test('address: latency= takes seconds or the browser\'s words; anything else is the least', () => {
  const cases = [[null, 0], ['', 0], ['0.05', 0.05], ['0', 0], ['interactive', 'interactive'],
                 ['playback', 'playback'], ['-1', 0], ['soon', 0]];
  for (const [text, hint] of cases) assert.equal(latencyHint(text), hint, String(text));
});

test('volume: a stored or chosen level, in whole dB from -60 to the speaker\'s -6; else the default', () => {
  const cases = [[null, -20], ['', -20], ['loud', -20], ['-12', -12], ['-12.4', -12], ['0', -6],
                 ['-6', -6], ['-100', -60], ['Infinity', -20]];
  for (const [text, db] of cases) assert.equal(volumeDb(text), db, String(text));
  assert.equal(gainOf(-6), 1);
  assert.ok(Math.abs(gainOf(-26) - 0.1) < 1e-12);
  assert.equal(volumeText(-20), '\u221220 dB');
});

test('closing words: the time a run sounded, as the host\'s closing line gives it', () => {
  const cases = [[4.02, '4.02 s'], [59.994, '59.99 s'], [202.01, '3 min 22.01 s'],
                 [3600, '1 h 00 min 00 s'], [3725.4, '1 h 02 min 05 s']];
  for (const [seconds, text] of cases) assert.equal(durationText(seconds), text, String(seconds));
});

test('keys: Tab is the browser\'s, never the program\'s; Esc, Enter and letters are', () => {
  const key = (name, extra = {}) => keyCodes({ key: name, ctrlKey: false, metaKey: false, altKey: false, ...extra });
  assert.equal(key('Tab'), null);
  assert.equal(key('Tab', { shiftKey: true }), null);
  assert.deepEqual([key('Escape'), key('Enter'), key('y'), key('PageDown')], [[27], [13], [121], [0, 81]]);
});

test('first screen: index.html fetches every script main.js imports, however deep, up front', () => {
  const page = new URL('../../web/page/', import.meta.url);
  const imported = new Set();
  const walk = (name) => {
    const text = readFileSync(new URL(name, page), 'utf8');
    for (const [, child] of text.matchAll(/^import [^;]* from '\.\/([^']+)';/gm)) {
      if (!imported.has(child)) {
        imported.add(child);
        walk(child);
      }
    }
  };
  walk('main.js');
  const html = readFileSync(new URL('index.html', page), 'utf8');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((match) => match[1]);
  assert.deepEqual(preloaded.sort(), [...imported].sort());
});

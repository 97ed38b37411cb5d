// The page in a real browser: the built page served by a plain static file server on
// 127.0.0.1 (python3 -m http.server: no special headers), the system's chromium driven headless
// by puppeteer-core. A missing browser, server or page fails the test that asked for it.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { parseCsv, readWav } from './measure.mjs';

const require = createRequire(path.join(process.env.WAVOR_WEB_TESTS_DIR ?? '.', 'package.json'));
const puppeteer = require('puppeteer-core');

export const WEB_DIR = process.env.WAVOR_WEB_DIR;

function findOnPath(names) {
  for (const name of names) {
    for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
      const candidate = path.join(folder, name);
      if (folder && existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export function chromiumPath() {
  const found = process.env.WAVOR_CHROMIUM || findOnPath(['chromium', 'chromium-browser', 'google-chrome']);
  if (!found) throw new Error('no chromium on PATH (nor in WAVOR_CHROMIUM): the page cannot be tested');
  return found;
}

// A static file server for `folder` on 127.0.0.1; resolves with { url, close }.
export async function serve(folder) {
  if (!folder || !existsSync(path.join(folder, 'index.html'))) {
    throw new Error(`no page to serve in ${folder}: build the target "web"`);
  }
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                   '--directory', folder], { stdio: ['ignore', 'pipe', 'pipe'] });
  let text = '';
  const port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const match = /port (\d+)/.exec(text);
      if (match) resolve(Number(match[1]));
    });
    server.on('exit', (code) => reject(new Error(`the static server ended (${code})`)));
  });
  server.stderr.resume();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => { server.kill(); },
  };
}

// The browser; `autoplay: false` keeps chromium's own rule, sound only after a gesture.
export async function launch({ autoplay = true } = {}) {
  const userDataDir = mkdtempSync(path.join(tmpdir(), 'wavor-chromium-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
  ];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  // Chromium will not start as root without it; users' runs keep the sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args, userDataDir,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// The page opened with `query` (args, keys, autostart ...), `beforeLoad(page)` run first; the
// browser, server and page are closed by `done()`. `errors` gathers the page's uncaught errors
// and every error its console shows (a file that failed to load among them).
export async function openPage(query, beforeLoad = null, options = {}) {
  const server = await serve(WEB_DIR);
  const { browser, close } = await launch(options);
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()} ${message.location()?.url ?? ''}`);
  });
  if (beforeLoad) await beforeLoad(page);
  const address = `${server.url}?${new URLSearchParams(query)}`;
  await page.goto(address);
  return {
    page,
    errors,
    done: async () => {
      await close();
      server.close();
    },
  };
}

// Waits until the run on `page` has ended; resolves with { transcript, exitCode, screen }.
export async function runEnd(page, timeoutMs = 60000) {
  await page.waitForFunction(() => window.wavor.run && window.wavor.run.ended,
                             { timeout: timeoutMs, polling: 50 });
  return page.evaluate(() => ({
    transcript: window.wavor.transcript(),
    exitCode: window.wavor.run.exitCode,
    error: window.wavor.run.error,
    screen: window.wavor.screenText(),
  }));
}

// Waits until the transcript holds `count` report lines.
export async function reportLines(page, count, timeoutMs = 20000) {
  await page.waitForFunction(
    (n) => (window.wavor.transcript().match(/Frequency requested=/g) ?? []).length >= n,
    { timeout: timeoutMs, polling: 10 }, count);
}

// The file behind the page's download link `selector`, as the browser would save it.
export async function download(page, selector) {
  const base64 = await page.$eval(selector, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Waits until the run on `page` has ended; resolves with the run, its recording's rate and
// samples, and its tone log.
export async function recordedRun(page) {
  const run = await runEnd(page);
  const { rate, samples } = readWav(await download(page, '#download-wav'));
  const log = parseCsv((await download(page, '#download-csv')).toString('latin1'));
  return { run, rate, samples, log };
}

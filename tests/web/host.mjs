// The host wavor run with the same words and keys as the page, its output collected.
import { spawn } from 'node:child_process';

export const HOST_BINARY = process.env.WAVOR_HOST_BINARY;

function start(words) {
  if (!HOST_BINARY) throw new Error('no host wavor to compare with (WAVOR_HOST_BINARY)');
  const child = spawn(HOST_BINARY, words.split(/\s+/).filter(Boolean),
                      { stdio: ['pipe', 'pipe', 'pipe'] });
  const run = { child, output: '', exited: null };
  child.stdout.setEncoding('latin1');
  child.stdout.on('data', (text) => { run.output += text; });
  child.stderr.resume();
  // 'close', not 'exit': it comes once the output pipes are drained too, so nothing the run
  // wrote is lost to a race.
  run.exited = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  return run;
}

// Keys given all at once on standard input, as typed ahead.
export async function hostRun(words, keys) {
  const run = start(words);
  run.child.stdin.end(Buffer.from(keys, 'latin1'));
  const exitCode = await run.exited;
  return { transcript: run.output, exitCode };
}

// A run whose keys are typed one by one, each once the output holds the report lines it
// waits for: steps is a list of [report lines to wait for, key].
export async function hostRunTyped(words, keysAhead, steps) {
  const run = start(words);
  run.child.stdin.write(Buffer.from(keysAhead, 'latin1'));
  for (const [lines, key] of steps) {
    while ((run.output.match(/Frequency requested=/g) ?? []).length < lines) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    run.child.stdin.write(Buffer.from(key, 'latin1'));
  }
  const exitCode = await run.exited;
  return { transcript: run.output, exitCode };
}

// The host's offline render of `words` at `rate`, with its tone log: the log's text.
export async function hostRenderLog(words, rate, folder) {
  const log = `${folder}/host.csv`;
  const run = start(`--render --rate=${rate} --output=${folder}/host.wav --log=${log} ${words}`);
  run.child.stdin.end();
  const exitCode = await run.exited;
  if (exitCode !== 0) throw new Error(`the host's render ended with ${exitCode}`);
  const { readFileSync } = await import('node:fs');
  return readFileSync(log, 'latin1');
}

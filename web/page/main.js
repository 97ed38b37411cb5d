// The page: a command line and Run, the program's 80 x 25 screen, keys typed on it or on the
// tuning buttons, and, when the run ends, its recording and tone log to download. The address
// carries the words (?args=35%2045%20/S:3), keys typed ahead (?keys=...) and ?autostart=1.
import { keyCodes, textCodes } from './keys.js';
import { KeyQueue, Program } from './program.js';
import { Screen } from './screen.js';
import { Sound } from './sound.js';

const parameters = new URLSearchParams(location.search);
const form = document.getElementById('command');
const line = document.getElementById('line');
const runButton = document.getElementById('run');
const screenView = document.getElementById('screen');
const status = document.getElementById('status');
line.value = parameters.get('args') ?? '';

// Fetched as bytes, so that any static server serves it, whatever type it names it.
const programModule = fetch('wavor.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes));

let run = null;  // the run under way, or the last one

function showScreen() {
  if (run.shown) return;
  run.shown = true;
  requestAnimationFrame(() => {
    run.shown = false;
    screenView.textContent = run.screen.text();
  });
}

class Run {
  constructor(words) {
    this.words = words;
    this.screen = new Screen();
    this.output = [];
    this.keys = new KeyQueue();
    this.sound = new Sound();
    this.exitCode = null;
    this.ended = false;
    this.error = null;
    this.shown = false;
    this.toneEvents = [];
    this.sound.onFailure = (text) => {
      this.error = this.error ?? text;
      status.textContent = text;
    };
  }

  write(bytes) {
    this.output.push(bytes);
    this.screen.write(bytes);
    showScreen();
  }

  get clock() { return this.sound; }

  portWrite(port, value, reading) { this.sound.portWrite(port, value, reading); }

  toneEvent(event) { this.toneEvents.push(event); }

  contractBroken(text) { this.error = text; }

  async start() {
    const program = new Program(this);
    await program.instantiate(await programModule);
    try {
      this.exitCode = await program.run(this.words);
    } catch (error) {
      this.error = this.error ?? `wavor: the program stopped: ${error}`;
    }
    this.ended = true;
    status.textContent = this.error ?? `The run has ended (exit code ${this.exitCode}).`;
    runButton.disabled = false;
  }

  transcript() {
    return this.output.map((bytes) => String.fromCharCode(...bytes)).join('');
  }
}

function startRun(typedAhead) {
  if (run && !run.ended) return;
  const words = line.value;
  const address = new URL(location.href);
  address.searchParams.set('args', words);
  address.searchParams.delete('autostart');
  address.searchParams.delete('keys');
  history.replaceState(null, '', address);
  run = new Run(words);
  run.sound.start();  // inside the click: browsers allow sound only from one
  run.keys.push(textCodes(typedAhead));
  runButton.disabled = true;
  status.textContent = '';
  screenView.focus();
  run.started = run.start();
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  // The keys the address gives are typed ahead of the first run only.
  startRun(run ? '' : parameters.get('keys') ?? '');
});

document.addEventListener('keydown', (event) => {
  if (event.target === line || !run || run.ended) return;
  const codes = keyCodes(event);
  if (!codes) return;
  event.preventDefault();
  run.keys.push(codes);
});

for (const button of document.querySelectorAll('#tuning button')) {
  button.addEventListener('click', () => {
    if (!run || run.ended) return;
    const code = button.dataset.code ? Number(button.dataset.code) : button.dataset.key.charCodeAt(0);
    run.keys.push([code]);
  });
}

// What the tests read: the run's transcript, screen and end.
window.wavor = {
  get run() { return run; },
  transcript: () => (run ? run.transcript() : ''),
  screenText: () => (run ? run.screen.text() : ''),
};

if (parameters.get('autostart') === '1') startRun(parameters.get('keys') ?? '');

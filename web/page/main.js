// The page: a command line and Run, the program's 80 x 25 screen, keys typed on it or on the
// tuning buttons, and, when the run ends, its recording and tone log to download. The address
// carries the words (?args=35%2045%20/S:3), keys typed ahead (?keys=...), ?autostart=1, and
// the audio's latency (?latency=0.05, for a machine whose sound breaks up at the lowest).
import { keyCodes, textCodes } from './keys.js';
import { Run } from './run.js';
import { latencyHint } from './sound.js';

const parameters = new URLSearchParams(location.search);
const form = document.getElementById('command');
const line = document.getElementById('line');
const runButton = document.getElementById('run');
const screenView = document.getElementById('screen');
const status = document.getElementById('status');
const downloads = document.getElementById('downloads');
line.value = parameters.get('args') ?? '';

// Fetched as bytes, so that any static server serves it, whatever type it names it.
const programModule = fetch('wavor.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes));

let run = null;  // the run under way, or the last one

// The screen is drawn once a frame, however often the program writes.
let screenDue = null;
function showScreen(screen) {
  if (screenDue) return;
  screenDue = requestAnimationFrame(() => {
    screenDue = null;
    screenView.textContent = screen.text();
    // The time to the first screen, since the page's navigation began.
    if (window.wavor.firstScreenAt === null) window.wavor.firstScreenAt = performance.now();
  });
}

function offerDownloads(wav, csv) {
  downloads.textContent = '';
  const stamp = new Date().toISOString().replace(/[:.]/g, '-').replace(/-\d{3}Z$/, 'Z');
  const link = (blob, name, text, id) => {
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(blob);
    anchor.download = name;
    anchor.textContent = text;
    anchor.id = id;
    downloads.append(anchor);
  };
  if (wav) link(wav, `wavor-${stamp}.wav`, 'Download the recording (WAV)', 'download-wav');
  link(new Blob([csv], { type: 'text/csv' }), `wavor-${stamp}.csv`, 'Download the tone log (CSV)',
       'download-csv');
}

const view = {
  screen: showScreen,
  status: (text) => { status.textContent = text; },
  downloads: offerDownloads,
};

function startRun(typedAhead) {
  if (run && !run.ended) return;
  const words = line.value;
  const address = new URL(location.href);
  address.searchParams.set('args', words);
  address.searchParams.delete('autostart');
  address.searchParams.delete('keys');
  history.replaceState(null, '', address);
  for (const link of downloads.querySelectorAll('a')) URL.revokeObjectURL(link.href);
  downloads.textContent = '';
  run = new Run(words, view, latencyHint(parameters.get('latency')));
  run.sound.start();  // inside the click: browsers allow sound only from one
  run.keys.push(textCodes(typedAhead));
  runButton.disabled = true;
  status.textContent = '';
  screenView.focus();
  programModule
    .then((module) => run.start(module))
    .catch((error) => view.status(`wavor: the program could not be loaded: ${error}`))
    .then(() => { runButton.disabled = false; });
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  // The keys the address gives are typed ahead of the first run only.
  startRun(run ? '' : parameters.get('keys') ?? '');
});

document.addEventListener('keydown', (event) => {
  if (event.target === line || !run || run.ended) return;
  // Space and Enter on a focused button press that button, not a key of their own.
  if (event.target instanceof HTMLButtonElement && (event.key === ' ' || event.key === 'Enter')) return;
  const codes = keyCodes(event);
  if (!codes) return;
  event.preventDefault();
  run.keys.push(codes, event.timeStamp);
});

for (const button of document.querySelectorAll('#tuning button')) {
  button.addEventListener('click', () => {
    if (!run || run.ended) return;
    const code = button.dataset.code ? Number(button.dataset.code) : button.dataset.key.charCodeAt(0);
    run.keys.push([code], performance.now());
  });
}

// What the tests read: the run's transcript, screen and end.
window.wavor = {
  firstScreenAt: null,
  get run() { return run; },
  transcript: () => (run ? run.transcript() : ''),
  screenText: () => (run ? run.screen.text() : ''),
};

if (parameters.get('autostart') === '1') startRun(parameters.get('keys') ?? '');

// The page: a command line and Run, the volume, the program's 80 x 25 screen, keys typed on it
// or on the buttons, and, when the run ends, its recording and tone log to download. The
// address carries the words (?args=35%2045%20/S:3), keys typed ahead (?keys=...), ?autostart=1,
// and the audio's latency (?latency=0.05, for a machine whose sound breaks up at the lowest).
import { keyCodes, textCodes } from './keys.js';
import { Run } from './run.js';
import { latencyHint } from './sound.js';
import { gainOf, VOLUME_DEFAULT_DB, volumeDb, volumeText } from './volume.js';

const parameters = new URLSearchParams(location.search);
const form = document.getElementById('command');
const line = document.getElementById('line');
const screenView = document.getElementById('screen');
const status = document.getElementById('status');
const downloads = document.getElementById('downloads');
const spoken = document.getElementById('spoken');
const volume = document.getElementById('volume');
const volumeShown = document.getElementById('volume-db');
line.value = parameters.get('args') ?? '';

// The program, compiled: index.html fetches it (as bytes, so that any static server serves it,
// whatever type it names it) before this script has loaded.
const programModule = window.wavorProgram;

let run = null;  // the run under way, or the last one
const NOTHING_TO_SAVE = 'No tone sounded, so there is no recording or tone log to save.';

// ---- The volume, remembered on this device ----------------------------------------------------
const VOLUME_KEY = 'wavor.volume-db';
function storedVolume() {
  try {
    return volumeDb(localStorage.getItem(VOLUME_KEY));
  } catch {
    return VOLUME_DEFAULT_DB;  // storage refused (a private window): the default each time
  }
}
function showVolume(db) {
  volume.value = String(db);
  volumeShown.textContent = volumeText(db);
  volume.setAttribute('aria-valuetext', volumeText(db));
}
showVolume(storedVolume());
volume.addEventListener('input', () => {
  const db = volumeDb(volume.value);
  showVolume(db);
  try {
    localStorage.setItem(VOLUME_KEY, String(db));
  } catch {
    // Not kept: the level still applies to this page.
  }
  if (run && !run.ended) run.sound.setGain(gainOf(db));
});

// ---- The screen, and its news read aloud -----------------------------------------------------
// The screen is drawn once a frame, however often the program writes; the lines it has added
// since go to the polite live region.
let screenDue = null;
function showScreen(screen) {
  if (screenDue) return;
  screenDue = requestAnimationFrame(() => {
    screenDue = null;
    screenView.textContent = screen.text();
    const news = run ? run.takeNewLines() : '';
    if (news) spoken.textContent = news;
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
  if (csv) {
    link(new Blob([csv], { type: 'text/csv' }), `wavor-${stamp}.csv`, 'Download the tone log (CSV)',
         'download-csv');
  }
  if (!wav && !csv) downloads.textContent = NOTHING_TO_SAVE;
}

function viewOf(shown) {
  // A run given up for a new one shows nothing more.
  const current = (action) => (...args) => { if (run === shown()) action(...args); };
  return {
    screen: current(showScreen),
    status: current((text) => { status.textContent = text; }),
    downloads: current(offerDownloads),
    ended: current((screen) => {
      screenView.textContent = screen.text();
      document.body.classList.remove('running');
    }),
  };
}

// ---- Runs ------------------------------------------------------------------------------------
// Run always starts the words in the command line: a run under way is given up for it.
function startRun(typedAhead) {
  if (run && !run.ended) run.abandon();
  const words = line.value;
  const address = new URL(location.href);
  address.searchParams.set('args', words);
  address.searchParams.delete('autostart');
  address.searchParams.delete('keys');
  history.replaceState(null, '', address);
  for (const link of downloads.querySelectorAll('a')) URL.revokeObjectURL(link.href);
  downloads.textContent = '';
  status.textContent = '';
  let self = null;
  self = new Run(words, viewOf(() => self), latencyHint(parameters.get('latency')),
                 gainOf(volumeDb(volume.value)));
  run = self;
  document.body.classList.add('running', 'started');
  run.sound.start();  // inside the click, where there is one: browsers start sound from one
  run.keys.push(textCodes(typedAhead));
  screenView.focus({ preventScroll: true });
  programModule
    .then((module) => self.start(module))
    .catch((error) => { if (run === self) status.textContent = `wavor: the program could not be loaded: ${error}`; });
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  // The keys the address gives are typed ahead of the first run only.
  startRun(run ? '' : parameters.get('keys') ?? '');
});

document.getElementById('example').addEventListener('click', (event) => {
  event.preventDefault();
  line.value = new URL(event.currentTarget.href).searchParams.get('args');
  startRun('');
});

// Browsers start sound only from a gesture: any click, tap or key on the page is one.
for (const type of ['pointerdown', 'keydown', 'click', 'touchend']) {
  document.addEventListener(type, () => { if (run && !run.ended) run.sound.resume(); }, true);
}

document.addEventListener('keydown', (event) => {
  if (!run || run.ended) return;
  const target = event.target;
  // The form's fields and the links keep their keys.
  if (target instanceof HTMLInputElement || target instanceof HTMLAnchorElement) return;
  // Space and Enter on a focused button press that button, not a key of their own.
  if (target instanceof HTMLButtonElement && (event.key === ' ' || event.key === 'Enter')) return;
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

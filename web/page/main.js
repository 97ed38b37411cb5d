// The page: a command line and Run, the program's 80 x 25 screen, keys typed on it or on the
// tuning buttons, and, when the run ends, its recording and tone log to download. The address
// carries the words (?args=35%2045%20/S:3), keys typed ahead (?keys=...) and ?autostart=1.
import { keyCodes, textCodes } from './keys.js';
import { KeyQueue, Program } from './program.js';
import { Screen } from './screen.js';
import { Sound, TIMER_CLOCK_HZ } from './sound.js';
import { frameOf, ToneLog } from './tone-log.js';
import { wavFile } from './wav.js';

const parameters = new URLSearchParams(location.search);
const form = document.getElementById('command');
const line = document.getElementById('line');
const runButton = document.getElementById('run');
const screenView = document.getElementById('screen');
const status = document.getElementById('status');
const downloads = document.getElementById('downloads');
const SPEAKER_BITS = 0x03;
// The recording goes on this long after the gate has closed, so the last edge rings out.
const RECORDING_TAIL_SECONDS = 0.05;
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
    // The time to the first screen, since the page's navigation began.
    if (window.wavor.firstScreenAt === null) window.wavor.firstScreenAt = performance.now();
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
    this.log = new ToneLog();
    this.gateWrites = [];    // every write to port 61h, by id: whether it opened the gate
    this.lastOpened = null;  // ids of the last write that opened the gate / closed it
    this.lastClosed = null;
    this.latencies = [];     // a key read, and the write that started the tone it made
    this.keys.hold();
    this.sound.onDecided = () => {
      this.keys.release();
      if (this.sound.source !== 'audio') {
        this.notice = 'No sound: the browser did not start the audio (it allows it only after ' +
          'a click on Run). The run goes on silently, timed by the page\'s clock.';
        status.textContent = this.notice;
      }
    };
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

  portWrite(port, value, reading) {
    let id;
    if (port === 0x61) {
      id = this.gateWrites.length;
      const opens = (value & SPEAKER_BITS) === SPEAKER_BITS;
      this.gateWrites.push({ opens });
      if (opens) {
        this.lastOpened = id;
        const keyTime = this.keys.takeReadTime();
        if (keyTime !== null) this.latencies.push({ keyTime, id });
      } else {
        this.lastClosed = id;
      }
    }
    this.sound.portWrite(port, value, reading, id);
  }

  // The clock at which gate write `id` sounded, once the worklet has placed it.
  clockOf(id) {
    const applied = id === null ? undefined : this.sound.applied.get(id);
    return applied === undefined ? null : applied.clock;
  }

  toneEvent(event) {
    const id = event.kind >= 4 ? this.lastClosed : this.lastOpened;
    if (this.firstToneId === undefined) {
      this.firstToneId = id;
      this.sound.recordFromWrite(id);
      this.sound.toneStarted = true;
    }
    this.log.add(event, () => this.clockOf(id));
  }

  // Retune latencies in milliseconds, from the key's event: to the page's receipt of the
  // worklet's word that it has played the new tone's first sample into the audio graph
  // (`rendered`), and to when the audio's output timestamps say that sample is heard (`heard`,
  // the browser's and the device's output latency included).
  retuneLatencies() {
    return this.latencies
      .map(({ keyTime, id }) => {
        const applied = this.sound.applied.get(id);
        if (applied === undefined || applied.renderedAt === undefined) return null;
        return { rendered: applied.renderedAt - keyTime, heard: applied.heardAt - keyTime };
      })
      .filter((latency) => latency !== null);
  }

  // The recording (16-bit chunks) from the first tone's frame to the stop's, and its rate.
  recordingWindow() {
    const rate = this.sound.sampleRate;
    const first = this.clockOf(this.firstToneId ?? null);
    const stop = this.clockOf(this.lastClosed);
    if (!rate || first === null || stop === null || stop < first) return null;
    const from = frameOf(first, rate);
    const to = frameOf(stop, rate) + Math.round(RECORDING_TAIL_SECONDS * rate);
    return { rate, from, to };
  }

  async finishSound() {
    await this.sound.flush();
    const stop = this.clockOf(this.lastClosed);
    if (stop !== null) {
      await this.sound.playedTo(stop + RECORDING_TAIL_SECONDS * TIMER_CLOCK_HZ);
    } else {
      await this.sound.flush();
    }
    const window = this.recordingWindow();
    this.wav = window ? wavFile(this.sound.recording(window.from, window.to), window.rate) : null;
    this.csv = this.log.csv(this.sound.sampleRate, window ? window.from : null);
    if (this.sound.context) this.sound.context.close();
  }

  offerDownloads() {
    downloads.textContent = '';
    const stamp = new Date().toISOString().replace(/[:.]/g, '-').replace(/-\d{3}Z$/, 'Z');
    const link = (blob, name, text) => {
      const anchor = document.createElement('a');
      anchor.href = URL.createObjectURL(blob);
      anchor.download = name;
      anchor.textContent = text;
      anchor.id = name.endsWith('.wav') ? 'download-wav' : 'download-csv';
      downloads.append(anchor);
    };
    if (this.wav) link(this.wav, `wavor-${stamp}.wav`, 'Download the recording (WAV)');
    link(new Blob([this.csv], { type: 'text/csv' }), `wavor-${stamp}.csv`, 'Download the tone log (CSV)');
  }

  contractBroken(text) { this.error = text; }

  async start() {
    const program = new Program(this);
    await program.instantiate(await programModule);
    try {
      this.exitCode = await program.run(this.words);
    } catch (error) {
      this.error = this.error ?? `wavor: the program stopped: ${error}`;
    }
    await this.finishSound();
    this.offerDownloads();
    this.ended = true;
    status.textContent = this.error ??
      [this.notice, `The run has ended (exit code ${this.exitCode}).`].filter(Boolean).join(' ');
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

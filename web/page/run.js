// One run of the program on the page: its screen and transcript, its keys, its sound and
// recording, its tone log, and the latency of each key's retune.
import { KeyQueue, Program } from './program.js';
import { Screen } from './screen.js';
import { Sound, TIMER_CLOCK_HZ } from './sound.js';
import { frameOf, ToneLog } from './tone-log.js';
import { wavFile } from './wav.js';

// The recording goes on this long after the gate has closed, so the last edge rings out.
const RECORDING_TAIL_SECONDS = 0.05;

export class Run {
  // `view` shows the run: screen(text) when the screen has changed, status(text), and
  // downloads(wav, csv) when the run has ended. `latency`: the audio's latency hint.
  constructor(words, view, latency) {
    this.words = words;
    this.view = view;
    this.screen = new Screen();
    this.output = [];
    this.keys = new KeyQueue();
    this.sound = new Sound(latency);
    this.exitCode = null;
    this.ended = false;
    this.error = null;
    this.log = new ToneLog();
    this.gateWrites = 0;     // writes to port 61h so far: each one's id is its number
    this.lastOpened = null;  // ids of the last write that opened the gate / closed it
    this.lastClosed = null;
    this.latencies = [];     // a key read, and the write that started the tone it made
    this.keys.hold();
    this.sound.onDecided = () => {
      this.keys.release();
      if (this.sound.source !== 'audio') {
        this.notice = 'No sound: the browser did not start the audio (it allows it only after ' +
          'a click on Run). The run goes on silently, timed by the page\'s clock.';
        view.status(this.notice);
      }
    };
    this.sound.onFailure = (text) => {
      this.error = this.error ?? text;
      view.status(text);
    };
  }

  write(bytes) {
    this.output.push(bytes);
    this.screen.write(bytes);
    this.view.screen(this.screen);
  }

  get clock() { return this.sound; }

  // `gate`: -1 for the timer's ports; for the system control port 1 when the write opens
  // the speaker, 0 when it closes it (the program tells, by the core's names for the bits).
  portWrite(port, value, reading, gate) {
    let id;
    if (gate >= 0) {
      id = this.gateWrites;
      this.gateWrites += 1;
      if (gate === 1) {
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

  // Retune latencies in milliseconds, from the key's event to the page's receipt of the
  // worklet's word that it has played the new tone's first sample into the audio graph. What
  // the browser and the device add after that is their stated output latency.
  retuneLatencies() {
    return this.latencies
      .map(({ keyTime, id }) => {
        const applied = this.sound.applied.get(id);
        return applied?.renderedAt === undefined ? null : applied.renderedAt - keyTime;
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
    const context = this.sound.context;
    if (context) {
      this.outputLatencyMs = 1000 * ((context.baseLatency ?? 0) + (context.outputLatency ?? 0));
      context.close();
    }
  }

  contractBroken(text) { this.error = text; }

  // Runs the program (a compiled wavor.wasm) to its end.
  async start(programModule) {
    const program = new Program(this);
    await program.instantiate(programModule);
    try {
      this.exitCode = await program.run(this.words);
    } catch (error) {
      this.error = this.error ?? `wavor: the program stopped: ${error}`;
    }
    await this.finishSound();
    this.view.downloads(this.wav, this.csv);
    this.ended = true;
    this.view.status(this.error ??
      [this.notice, `The run has ended (exit code ${this.exitCode}).`].filter(Boolean).join(' '));
  }

  transcript() {
    return this.output.map((bytes) => String.fromCharCode(...bytes)).join('');
  }
}

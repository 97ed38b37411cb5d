// One run of the program on the page: its screen and transcript, its keys, its sound and
// recording, its tone log, and the latency of each key's retune.
import { KeyQueue, Program } from './program.js';
import { Screen } from './screen.js';
import { Sound } from './sound.js';
import { TIMER_CLOCK_HZ } from './timer-clock.js';
import { frameOf, ToneLog } from './tone-log.js';
import { wavFile } from './wav.js';

// The recording goes on this long after the gate has closed, so the last edge rings out.
const RECORDING_TAIL_SECONDS = 0.05;
export const WAITING_FOR_GESTURE = 'The browser keeps the sound off until you touch the page: ' +
  'tap anywhere to hear it (a click or a key will do).';
const NO_SOUND = 'No sound: this browser could not start the audio. The run goes on silently, ' +
  'timed by the page\'s clock.';

export class Run {
  // `view` shows the run: screen(screen) when the screen has changed (takeNewLines() then
  // gives what it has added), status(text), downloads(wav, csv) (each null when there is nothing
  // to save) and ended(screen) at the end.
  // `latency`: the audio's latency hint; `gain`: the level heard and recorded.
  constructor(words, view, latency, gain) {
    this.words = words;
    this.view = view;
    this.screen = new Screen();  // the program's screen, as it writes
    this.shown = new Screen();   // the visitor's, in step with the sound
    this.toShow = [];            // what the program wrote and the visitor is still to see
    this.showTimer = null;
    this.lastReading = -1;       // the clock reading the program's last port write came after
    this.output = [];
    this.keys = new KeyQueue();
    this.sound = new Sound(latency, gain);
    this.exitCode = null;
    this.ended = false;
    this.error = null;
    this.log = new ToneLog();
    this.gateWrites = 0;     // writes to port 61h so far: each one's id is its number
    this.lastOpened = null;  // ids of the last write that opened the gate / closed it
    this.lastClosed = null;
    this.latencies = [];     // a key read, and the write that started the tone it made
    this.unspoken = '';      // what the program wrote since the last line was read aloud
    this.sound.onWaiting = () => {
      this.waitingForGesture = true;
      view.status(WAITING_FOR_GESTURE);
    };
    this.sound.onStarted = () => this.soundStarted();
    this.sound.onFailure = (text) => {
      this.error = this.error ?? text;
      view.status(text);
    };
  }

  // What the program writes goes to its screen and transcript at once, and to the screen the
  // visitor sees (and hears read out) with the sound: text written right after a clock reading
  // (a sweep's report line) shows when the audio reaches that reading's moment.
  write(bytes) {
    this.output.push(bytes);
    this.screen.write(bytes);
    this.toShow.push({ bytes, at: this.sound.momentOf(this.lastReading) });
    this.showDue();
  }

  // Shows what is due (everything, with `all`), and waits for the rest.
  showDue(all = false) {
    const now = all ? Infinity : this.sound.now();
    let shown = false;
    while (this.toShow.length > 0 && (this.toShow[0].at === null || this.toShow[0].at <= now)) {
      const { bytes } = this.toShow.shift();
      this.shown.write(bytes);
      this.unspoken += String.fromCharCode(...bytes);
      shown = true;
    }
    if (shown) this.view.screen(this.shown);
    if (this.toShow.length > 0 && this.showTimer === null) {
      const wait = (this.toShow[0].at - now) * 1000;
      this.showTimer = setTimeout(() => {
        this.showTimer = null;
        this.showDue();
      }, Math.max(1, wait));
    }
  }

  // The lines written since the last call, blank lines left out: what a screen reader is to
  // read of the screen's news (a page, a prompt, a report line).
  takeNewLines() {
    const lines = this.unspoken.split(/[\r\n]+/).map((line) => line.replace(/\t+/g, ' ').trim());
    this.unspoken = '';
    return lines.filter((line) => line.trim() !== '').join('\n');
  }

  // The audio has started (after the visitor's gesture, where the browser asked for one).
  soundStarted() {
    if (this.waitingForGesture) this.view.status('');
    this.waitingForGesture = false;
  }

  get clock() { return this.sound; }

  // `gate`: -1 for the timer's ports; for the system control port 1 when the write opens
  // the speaker, 0 when it closes it (the program tells, by the core's names for the bits).
  // The first write that opens it starts the first tone.
  portWrite(port, value, reading, gate) {
    this.lastReading = reading;
    let id;
    let firstTone = false;
    if (gate >= 0) {
      id = this.gateWrites;
      this.gateWrites += 1;
      if (gate === 1) {
        firstTone = this.lastOpened === null;
        if (firstTone && this.sound.source === 'page') this.view.status(NO_SOUND);
        this.lastOpened = id;
        const keyTime = this.keys.takeReadTime();
        if (keyTime !== null) this.latencies.push({ keyTime, id });
      } else {
        this.lastClosed = id;
      }
    }
    this.sound.portWrite(port, value, reading, id, firstTone);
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
    // Only a record that holds something is kept: a run that ended before its first tone has
    // neither a recording nor a row of its log.
    const window = this.recordingWindow();
    const samples = window ? this.sound.recording(window.from, window.to) : [];
    this.wav = samples.some((chunk) => chunk.length > 0) ? wavFile(samples, window.rate) : null;
    this.csv = this.log.rows.length > 0 ? this.log.csv(this.sound.sampleRate, window ? window.from : null) : null;
    const context = this.sound.context;
    if (context) {
      this.outputLatencyMs = 1000 * ((context.baseLatency ?? 0) + (context.outputLatency ?? 0));
    }
    this.sound.close();
  }

  // The status at the end: what sounded, as the host's closing line says it.
  closingLine() {
    if (this.error) return this.error;
    const words = this.log.closingWords(this.sound.source === 'audio' ? this.sound.sampleRate : 0);
    const ended = this.exitCode === 0 ? 'The run has ended' :
      `The run has ended with exit code ${this.exitCode}`;
    if (!words) return `${ended}.`;
    return `${this.sound.source === 'audio' ? '' : `${NO_SOUND} `}${ended}: ${words}.`;
  }

  contractBroken(text) { this.error = text; }

  // The run is given up (for a new one): its program stops at its next wait, its sound now.
  abandon() {
    this.abandoned = true;
    this.ended = true;
    clearTimeout(this.showTimer);
    this.sound.close();
  }

  // Runs the program (a compiled wavor.wasm) to its end.
  async start(programModule) {
    const program = new Program(this);
    await program.instantiate(programModule);
    try {
      this.exitCode = await program.run(this.words);
    } catch (error) {
      this.error = this.error ?? `wavor: the program stopped: ${error}`;
    }
    if (this.abandoned) return;
    await this.finishSound();
    clearTimeout(this.showTimer);
    this.showDue(true);
    this.view.downloads(this.wav, this.csv);
    this.ended = true;
    this.view.status(this.closingLine());
    this.view.ended(this.shown);
  }

  transcript() {
    return this.output.map((bytes) => String.fromCharCode(...bytes)).join('');
  }
}

// The page's sound: an audio worklet plays the host's emulated PC speaker (speaker.wasm) from
// the program's port writes, and the program's clock is the audio's own, as in an offline
// render: hundredth k is due HOLD_LEAD before the audio stream reaches its moment, and a write
// made right after the program read hundredth k is stamped with that moment exactly, so holds
// are exact to the sample. The first tone is stamped with the audio's time when it is written
// (the main thread's currentTime runs ahead of what the worklet has rendered), and the clock's
// first reading starts there. A write made without such a reading (a key's retune) sounds as
// soon as the worklet has it: the worklet tells where each gate write sounded.
import { frameOf } from './tone-log.js';
import { int16Samples } from './wav.js';

export const TIMER_CLOCK_HZ = 1193180;
export const HOLD_LEAD = 0.06;
// A stamp closer than this to the audio's time is not trusted to reach the worklet in time.
const MIN_AHEAD = 0.005;
// Without audio within this long after the run starts, the clock follows the page's own.
const AUDIO_START_WAIT_MS = 4000;

// The audio's latency hint from the address's latency= (seconds, or one of the browser's
// words); by default the lowest the browser and the device can do.
export function latencyHint(text) {
  if (['interactive', 'balanced', 'playback'].includes(text)) return text;
  const seconds = Number(text);
  return text && Number.isFinite(seconds) && seconds >= 0 ? seconds : 0;
}

export class Sound {
  // `latency`: the audio context's latency hint.
  constructor(latency = 0) {
    this.latency = latency;
    this.context = null;
    this.node = null;
    this.source = null;  // 'audio' or 'page' once the clock is decided
    this.frozen = Math.floor(Date.now() / 10);  // the clock stands here until it is decided
    this.epoch0 = this.frozen;
    this.t0 = 0;
    this.decided = [];
    this.unsent = [];
    this.startTime = null;  // the context time of the speaker's first frame
    this.chunks = [];       // what the worklet played, 16-bit, as it arrives: { start, data }
    this.recordFrom = null; // the first frame the recording keeps
    this.applied = new Map();  // id -> { clock, renderedAt }: where a marked write sounds, and
                               // when the page heard that the worklet had played it
    this.onFailure = null;  // (text): the speaker broke one of its contracts
  }

  // Starts the audio (inside the click that browsers require for it). Never rejects: without
  // audio the run goes on silently, its clock then the page's.
  start() {
    setTimeout(() => this.decide('page'), AUDIO_START_WAIT_MS);
    this.starting = this.startAudio().catch((error) => {
      this.failure = String(error);
      this.decide('page');
    });
    return this.starting;
  }

  async startAudio() {
    const context = new AudioContext({ latencyHint: this.latency });
    this.context = context;
    const resumed = context.resume();
    const [bytes] = await Promise.all([
      fetch('speaker.wasm').then((response) => response.arrayBuffer()),
      context.audioWorklet.addModule('speaker-worklet.js'),
    ]);
    await resumed;
    if (this.source) {
      // Too late: the run has gone on with the page's clock, silently.
      context.close();
      return;
    }
    const node = new AudioWorkletNode(context, 'wavor-speaker', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
    });
    node.port.onmessage = (event) => this.received(event.data);
    const ready = new Promise((resolve) => { this.workletReady = resolve; });
    node.port.postMessage({ type: 'module', bytes }, [bytes]);
    node.connect(context.destination);
    this.node = node;
    await ready;
    if (context.state === 'running') this.decide('audio');
    else this.decide('page');
  }

  received(message) {
    if (message.type === 'started') {
      this.startTime = message.time;
      this.workletReady();
    } else if (message.type === 'samples') {
      this.keep(message.samples.start, int16Samples(message.samples.data));
    } else if (message.type === 'applied') {
      this.applied.set(message.id, { clock: message.clock });
      this.lateWrites = message.late;
      if (message.id === this.recordFromId) this.recordFrom = frameOf(message.clock, this.sampleRate);
    } else if (message.type === 'rendered') {
      const applied = this.applied.get(message.id);
      if (applied) applied.renderedAt = performance.now();
    } else if (message.type === 'contract') {
      // The speaker has stopped: its fault is the run's.
      this.failure = message.text;
      if (this.onFailure) this.onFailure(message.text);
    } else if (message.type === 'flushed' && this.flushed) {
      this.flushed();
    }
  }

  decide(source) {
    if (this.source) return;
    this.source = source;
    this.t0 = this.now() + this.lead();
    if (source !== 'audio' && this.node) {
      this.node.disconnect();
      this.node = null;
    }
    this.sendWrites();
    if (this.onDecided) this.onDecided();
    for (const wake of this.decided) wake();
    this.decided = [];
  }

  // Seconds on the clock's source: the audio rendered so far, or the page's time.
  now() {
    return this.source === 'audio' ? this.context.currentTime : performance.now() / 1000;
  }

  // ---- The program's clock ------------------------------------------------------------------
  lead() { return this.source === 'audio' ? HOLD_LEAD : 0; }

  hundredthsDue() {
    if (!this.source) return this.frozen;
    if (!this.anchored) return this.anchor();
    return this.epoch0 + Math.floor((this.now() + this.lead() - this.t0) * 100 + 1e-6);
  }

  // The first reading: when a tone has just been stamped (a sweep's first tone, written before
  // any reading), its moment becomes the start of the hundredth read, so the first hold counts
  // from where the tone is heard. Returns that reading.
  anchor() {
    this.anchored = true;
    const stamped = this.unreadStamp;
    const now = this.now();
    if (stamped !== undefined && stamped >= now - 0.02 && stamped <= now + 0.01) {
      // Hundredths of the usual rates are whole frames: 441 at 44100 Hz, 480 at 48000 Hz.
      this.t0 = stamped;
      this.epoch0 = Math.floor(Date.now() / 10);
      return this.epoch0;
    }
    return this.hundredthsDue();
  }

  // The moment of hundredth `hundredth` on the source's clock (audio: where it sounds).
  timeOf(hundredth) { return this.t0 + (hundredth - this.epoch0) / 100; }

  async waitForHundredth(hundredth) {
    if (!this.source) await new Promise((resolve) => this.decided.push(resolve));
    while (this.hundredthsDue() < hundredth) {
      const wait = (this.timeOf(hundredth) - this.lead() - this.now()) * 1000;
      await new Promise((resolve) => setTimeout(resolve, Math.max(1, wait)));
    }
  }

  // ---- Port writes ---------------------------------------------------------------------------
  // The context time a write is to sound at: the moment of the hundredth the program last
  // read, while that is still ahead of the audio; before the first tone has started, now;
  // otherwise null: as soon as the worklet has it.
  stamp(reading) {
    if (this.source !== 'audio') return null;
    const now = this.now();
    if (reading >= 0) {
      const at = this.timeOf(reading);
      if (at >= now + MIN_AHEAD) return at;
    }
    if (!this.toneStarted) {
      // On a frame's boundary, as every hundredth after it then is.
      const rate = this.sampleRate;
      this.unreadStamp = this.startTime + Math.ceil((now - this.startTime) * rate) / rate;
      return this.unreadStamp;
    }
    return null;
  }

  // Returns the context time the write was stamped with (null: as soon as possible).
  portWrite(port, value, reading, id) {
    const time = this.stamp(reading);
    this.unsent.push({ port, value, time, id });
    // The writes of one stretch of the program go together, so they sound together.
    if (this.source && this.unsent.length === 1) queueMicrotask(() => this.sendWrites());
    return time;
  }

  sendWrites() {
    if (!this.node || this.unsent.length === 0) return;
    this.node.port.postMessage({ type: 'writes', writes: this.unsent });
    this.unsent = [];
  }

  // Everything played so far has arrived in `chunks`, and every write sent has been placed.
  flush() {
    if (!this.node) return Promise.resolve();
    this.sendWrites();
    const flushed = new Promise((resolve) => { this.flushed = resolve; });
    this.node.port.postMessage({ type: 'flush' });
    return flushed;
  }

  get sampleRate() { return this.context ? this.context.sampleRate : 0; }

  // ---- The recording --------------------------------------------------------------------------
  // Keeps what the speaker plays from where gate write `id` sounds on.
  recordFromWrite(id) {
    if (this.recordFromId === undefined) this.recordFromId = id;
  }

  keep(start, data) {
    this.chunks.push({ start, data });
    const from = this.recordFrom;
    // Before the first tone only the latest chunks are kept: the one holding it is among them.
    while (this.chunks.length > 2 && (from === null || this.chunks[0].start + this.chunks[0].data.length <= from)) {
      this.chunks.shift();
    }
  }

  // Waits until what the speaker played up to clock `clock` has arrived (or the audio has
  // stopped for a second without bringing it).
  async playedTo(clock) {
    if (!this.node || this.startTime === null) return;
    const frame = frameOf(clock, this.sampleRate);
    const end = () => (this.chunks.length ? this.chunks.at(-1).start + this.chunks.at(-1).data.length : 0);
    let waited = 0;
    while (end() < frame && waited < 1000) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      waited += 20;
      await this.flush();
    }
  }

  // The recording's frames [from, to) of the speaker's output, 16-bit.
  recording(from, to) {
    const parts = [];
    for (const { start, data } of this.chunks) {
      const begin = Math.max(from, start);
      const end = Math.min(to, start + data.length);
      if (begin < end) parts.push(data.subarray(begin - start, end - start));
    }
    return parts;
  }
}

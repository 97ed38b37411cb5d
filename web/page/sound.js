// The page's sound: an audio worklet plays the host's emulated PC speaker (speaker.wasm) from
// the program's port writes, and the program's clock is the audio's own, as in an offline
// render. The program runs ahead of what the audio has rendered by the lead (a quarter of a
// second and two of the audio's bursts), so that a stalled page or a large audio buffer never
// makes a write late: hundredth k is due the lead before the audio reaches its moment, and a
// write made right after the program read hundredth k is stamped with that moment exactly, so
// holds are exact to the sample. A write made without such a reading (the first tone, a key's
// retune in a keyboard run) sounds as soon as the worklet has it, and the worklet tells where
// each gate write sounded; the first tone's place becomes the clock's start. Until the audio
// runs (a browser starts it only after the visitor's first gesture) the clock stands still, so
// the run waits at its first hold or tone.
import { frameOf } from './tone-log.js';
import { int16Samples } from './wav.js';

// How far ahead of the audio the program may run: the longest stall of the page's thread that
// changes no hold, before the audio's own bursts are added.
export const STALL_ROOM = 0.25;

// The audio's latency hint from the address's latency= (seconds, or one of the browser's
// words); by default the lowest the browser and the device can do.
export function latencyHint(text) {
  if (['interactive', 'balanced', 'playback'].includes(text)) return text;
  const seconds = Number(text);
  return text && Number.isFinite(seconds) && seconds >= 0 ? seconds : 0;
}

export class Sound {
  // `latency`: the audio context's latency hint; `gain`: the level heard and recorded, as a
  // factor of the speaker's own.
  constructor(latency = 0, gain = 1) {
    this.latency = latency;
    this.gain = gain;
    this.context = null;
    this.node = null;
    this.source = null;  // 'audio' or 'page' once the clock is decided
    this.frozen = Math.floor(Date.now() / 10);  // the clock stands here until it is decided
    this.epoch0 = this.frozen;
    this.t0 = 0;
    this.anchored = false;
    this.readBeforeDecided = false;
    this.firstTone = null;  // { id, at }: the first tone's gate write and the provisional time
    this.stampedWrites = 0; // writes stamped from a clock reading so far
    this.decided = [];
    this.unsent = [];
    this.startTime = null;  // the context time of the speaker's first frame
    this.chunks = [];       // what the worklet played, 16-bit, as it arrives: { start, data }
    this.recordFrom = null; // the first frame the recording keeps
    this.applied = new Map();  // id -> { clock, renderedAt }: where a marked write sounds, and
                               // when the page heard that the worklet had played it
    this.onFailure = null;  // (text): the speaker broke one of its contracts
    this.onWaiting = null;  // (): the audio waits for the visitor's gesture
    this.onStarted = null;  // (): the audio has started
  }

  // Starts the audio. Never rejects: without audio the run goes on silently, its clock then the
  // page's. A context the browser keeps suspended until a gesture is resumed by resume().
  start() {
    this.starting = this.startAudio().catch((error) => {
      this.failure = String(error);
      this.decide('page');
    });
    return this.starting;
  }

  // Called from any click, tap or key on the page: browsers let audio start only from one.
  resume() {
    if (this.context && this.context.state === 'suspended' && !this.source) this.context.resume();
  }

  async startAudio() {
    const context = new AudioContext({ latencyHint: this.latency });
    this.context = context;
    context.resume().catch(() => {});
    const [bytes] = await Promise.all([
      fetch('speaker.wasm').then((response) => response.arrayBuffer()),
      context.audioWorklet.addModule('speaker-worklet.js'),
    ]);
    if (this.closed) return;
    const node = new AudioWorkletNode(context, 'wavor-speaker', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
    });
    node.port.onmessage = (event) => this.received(event.data);
    node.port.postMessage({ type: 'module', bytes, gain: this.gain }, [bytes]);
    node.connect(context.destination);
    this.node = node;
    // The worklet says 'started' at its first rendered block: the audio runs from then on.
    if (context.state !== 'running' && this.onWaiting) this.onWaiting();
  }

  // The level heard from now on (and kept in the recording).
  setGain(gain) {
    this.gain = gain;
    if (this.node) this.node.port.postMessage({ type: 'gain', gain });
  }

  received(message) {
    if (message.type === 'started') {
      this.startTime = message.time;
      this.decide('audio');
    } else if (message.type === 'samples') {
      this.keep(message.samples.start, int16Samples(message.samples.data));
    } else if (message.type === 'applied') {
      this.applied.set(message.id, { clock: message.clock });
      this.lateWrites = message.late;
      if (message.id === this.recordFromId) this.recordFrom = frameOf(message.clock, this.sampleRate);
      if (this.firstTone && message.id === this.firstTone.id) this.placeFirstTone(message.clock);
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
    if (source !== 'audio' && this.node) {
      this.node.disconnect();
      this.node = null;
    }
    if (this.readBeforeDecided || this.firstTone) {
      // The clock goes on from where it stood, the first tone (if written) sounding now.
      this.anchored = true;
      this.epoch0 = this.frozen;
      this.t0 = this.now();
      if (this.firstTone) this.firstTone.at = this.t0;
    }
    this.sendWrites();
    if (source === 'audio' && this.onStarted) this.onStarted();
    for (const wake of this.decided) wake();
    this.decided = [];
  }

  // Seconds on the clock's source: the audio rendered so far, or the page's time.
  now() {
    return this.source === 'audio' ? this.context.currentTime : performance.now() / 1000;
  }

  // ---- The program's clock ------------------------------------------------------------------
  lead() {
    if (this.source !== 'audio') return 0;
    return STALL_ROOM + 2 * (this.context.baseLatency ?? 0);
  }

  hundredthsDue() {
    if (!this.source) {
      this.readBeforeDecided = true;
      return this.frozen;
    }
    if (!this.anchored) return this.anchor();
    return this.epoch0 + Math.floor((this.now() + this.lead() - this.t0) * 100 + 1e-6);
  }

  // The first reading: when a tone has just been written (a sweep's first tone, written before
  // any reading), the hundredth read starts where that tone sounds, so the first hold counts
  // from where the tone is heard. Returns that reading.
  anchor() {
    this.anchored = true;
    this.epoch0 = Math.floor(Date.now() / 10);
    const tone = this.firstTone;
    this.t0 = tone && tone.at >= this.now() - 0.02 ? tone.at : this.now() + this.lead();
    if (tone && tone.clock !== undefined) this.placeFirstTone(tone.clock);
    return this.epoch0;
  }

  // The worklet has placed the first tone at timer clock `clock`: when the clock started from
  // that tone and nothing has yet been stamped from it, its start moves to the tone's frame.
  // Hundredths of the usual rates are whole frames: 441 at 44100 Hz, 480 at 48000 Hz.
  placeFirstTone(clock) {
    const tone = this.firstTone;
    tone.clock = clock;
    if (!this.anchored || this.t0 !== tone.at || this.stampedWrites > 0) return;
    const rate = this.sampleRate;
    this.t0 = this.startTime + frameOf(clock, rate) / rate;
    tone.at = this.t0;
  }

  // Where clock reading `reading` sounds on the audio's clock; null without audio or reading.
  momentOf(reading) {
    return this.source === 'audio' && this.anchored && reading >= 0 ? this.timeOf(reading) : null;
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
  // The context time a write is to sound at: the moment of the hundredth the program last read;
  // null (as soon as the worklet has it) for a write made without a reading.
  stamp(reading) {
    if (this.source !== 'audio' || reading < 0 || !this.anchored) return null;
    this.stampedWrites += 1;
    return this.timeOf(reading);
  }

  // A write to the ports; `id` marks a gate write, `firstTone` the one that starts the first
  // tone. Returns the context time the write was stamped with (null: as soon as possible).
  portWrite(port, value, reading, id, firstTone = false) {
    const time = this.stamp(reading);
    if (firstTone && !this.firstTone) {
      this.firstTone = { id, at: this.source ? this.now() : null };
    }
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
    if (!this.node || this.source !== 'audio') return Promise.resolve();
    this.sendWrites();
    const flushed = new Promise((resolve) => { this.flushed = resolve; });
    this.node.port.postMessage({ type: 'flush' });
    return flushed;
  }

  // The run is over: the audio stops, or never starts.
  close() {
    this.closed = true;
    if (this.context && this.context.state !== 'closed') this.context.close();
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

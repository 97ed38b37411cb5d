// The page's sound: an audio worklet plays the host's emulated PC speaker (speaker.wasm) from
// the program's port writes, and the program's clock is the audio's own, as in an offline
// render: hundredth k is due when the audio stream has reached its moment, and a write made
// right after the program read hundredth k is stamped with that moment exactly. Writes are
// stamped LEAD seconds ahead of what the audio has rendered, so they reach the worklet before
// their moment and sound at it to the sample.
const TIMER_CLOCK_HZ = 1193180;
export const LEAD = 0.02;
// Without audio within this long after the run starts, the clock follows the page's own.
const AUDIO_START_WAIT_MS = 1500;

export class Sound {
  constructor() {
    this.context = null;
    this.node = null;
    this.source = null;  // 'audio' or 'page' once the clock is decided
    this.frozen = Math.floor(Date.now() / 10);  // the clock stands here until it is decided
    this.epoch0 = this.frozen;
    this.t0 = 0;
    this.decided = [];
    this.unsent = [];
    this.startTime = null;  // the context time of the speaker's first frame
    this.chunks = [];       // what the worklet played, as it arrives
    this.onApplied = null;  // (id, frame): a write marked with an id sounded from `frame`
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
    const context = new AudioContext({ latencyHint: 'interactive' });
    this.context = context;
    const resumed = context.resume();
    const [bytes] = await Promise.all([
      fetch('speaker.wasm').then((response) => response.arrayBuffer()),
      context.audioWorklet.addModule('speaker-worklet.js'),
    ]);
    await resumed;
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
    if (message.type === 'ready') {
      this.workletReady();
    } else if (message.type === 'started') {
      this.startTime = message.time;
    } else if (message.type === 'samples') {
      this.chunks.push(message.samples);
    } else if (message.type === 'applied' && this.onApplied) {
      this.onApplied(message.id, message.frame);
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
    this.t0 = this.now() + (source === 'audio' ? LEAD : 0);
    if (source !== 'audio' && this.node) {
      this.node.disconnect();
      this.node = null;
    }
    this.sendWrites();
    for (const wake of this.decided) wake();
    this.decided = [];
  }

  // Seconds on the clock's source: the audio rendered so far, or the page's time.
  now() {
    return this.source === 'audio' ? this.context.currentTime : performance.now() / 1000;
  }

  // ---- The program's clock ------------------------------------------------------------------
  hundredthsDue() {
    if (!this.source) return this.frozen;
    const ahead = this.source === 'audio' ? LEAD : 0;
    return this.epoch0 + Math.floor((this.now() + ahead - this.t0) * 100 + 1e-6);
  }

  // The moment of hundredth `hundredth` on the source's clock (audio: where it sounds).
  timeOf(hundredth) { return this.t0 + (hundredth - this.epoch0) / 100; }

  async waitForHundredth(hundredth) {
    if (!this.source) await new Promise((resolve) => this.decided.push(resolve));
    const ahead = this.source === 'audio' ? LEAD : 0;
    while (this.hundredthsDue() < hundredth) {
      const wait = (this.timeOf(hundredth) - ahead - this.now()) * 1000;
      await new Promise((resolve) => setTimeout(resolve, Math.max(1, wait)));
    }
  }

  // ---- Port writes ---------------------------------------------------------------------------
  // The context time a write is to sound at: the hundredth the program last read when it is
  // still that hundredth, otherwise now (plus the lead).
  stamp(reading) {
    if (this.source !== 'audio') return null;
    const now = this.now() + LEAD;
    if (reading >= 0) {
      const at = this.timeOf(reading);
      if (now - at < 0.01) return at;
    }
    return now;
  }

  // Returns the context time the write was stamped with (null before the audio's clock).
  portWrite(port, value, reading, id) {
    const time = this.stamp(reading);
    this.unsent.push({ port, value, time, id });
    if (this.source) this.sendWrites();
    return time;
  }

  sendWrites() {
    if (!this.node || this.unsent.length === 0) return;
    this.node.port.postMessage({ type: 'writes', writes: this.unsent });
    this.unsent = [];
  }

  // Everything played so far has arrived in `chunks`.
  flush() {
    if (!this.node) return Promise.resolve();
    const flushed = new Promise((resolve) => { this.flushed = resolve; });
    this.node.port.postMessage({ type: 'flush' });
    return flushed;
  }

  static get timerClockHz() { return TIMER_CLOCK_HZ; }
}

// The audio worklet: the host's emulated PC speaker (speaker.wasm) renders every block from
// the port writes the page sends, each at its timer clock: (its context time - the time of the
// speaker's first frame) x TIMER_CLOCK_HZ, rounded down as the host's clock of a frame is. A write whose moment has already been rendered sounds at
// once (it cannot sound in the past). What is played, at the level the visitor chose, goes back
// to the page in chunks: the recording holds what was heard.
import { TIMER_CLOCK_HZ } from './timer-clock.js';

const CHUNK_FRAMES = 8192;

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.speaker = null;
    this.startTime = null;
    this.waiting = [];
    this.chunk = new Float32Array(CHUNK_FRAMES);
    this.used = 0;
    this.chunkStart = 0;
    this.frames = 0;
    this.gain = 1;  // the visitor's level, as a factor of the speaker's own
    this.late = 0;  // writes that arrived after their moment had been rendered
    this.unrendered = [];  // marked writes whose moment is still to be rendered
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'module') {
      this.gain = message.gain;
      const worklet = {
        contract_broken: (file, line, condition, reason) => {
          const text = (address) => {
            const memory = new Uint8Array(this.speaker.memory.buffer);
            let end = address;
            while (memory[end] !== 0) end += 1;
            return String.fromCharCode(...memory.subarray(address, end));
          };
          this.port.postMessage({
            type: 'contract',
            text: `wavor: contract broken at ${text(file)}:${line}: ${text(reason)} (${text(condition)})`,
          });
        },
      };
      WebAssembly.instantiate(message.bytes, { worklet }).then(({ instance }) => {
        instance.exports._initialize();
        instance.exports.speaker_start(sampleRate);
        this.speaker = instance.exports;
        this.port.postMessage({ type: 'ready' });
      });
    } else if (message.type === 'writes') {
      this.waiting.push(...message.writes);
      if (this.startTime !== null) this.applyWaiting();
    } else if (message.type === 'gain') {
      this.gain = message.gain;
    } else if (message.type === 'flush') {
      this.sendChunk();
      this.port.postMessage({ type: 'flushed' });
    }
  }

  applyWaiting() {
    for (const write of this.waiting) {
      const rendered = this.speaker.speaker_rendered_clock();
      const clock = write.time === null
        ? rendered : Math.max(0, Math.floor((write.time - this.startTime) * TIMER_CLOCK_HZ + 1e-6));
      if (write.time !== null && clock < rendered) this.late += 1;
      this.speaker.speaker_port_write(write.port, write.value, clock);
      if (write.id !== undefined) {
        // Where it sounds: its own clock, or the rendered clock when that has passed it.
        const at = Math.max(clock, rendered);
        this.port.postMessage({ type: 'applied', id: write.id, clock: at, late: this.late });
        this.unrendered.push({ id: write.id, clock: at });
      }
    }
    this.waiting = [];
  }

  sendChunk() {
    if (this.used === 0) return;
    const samples = this.chunk.slice(0, this.used);
    this.port.postMessage({ type: 'samples', samples: { start: this.chunkStart, data: samples } },
                          [samples.buffer]);
    this.chunkStart += this.used;
    this.used = 0;
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const frames = channels[0].length;
    if (!this.speaker) return true;
    if (this.startTime === null) {
      this.startTime = currentTime;
      this.port.postMessage({ type: 'started', time: currentTime });
      this.applyWaiting();
    }
    const address = this.speaker.speaker_render(frames);
    const samples = new Float32Array(this.speaker.memory.buffer, address, frames);
    if (this.gain !== 1) for (let i = 0; i < frames; i += 1) samples[i] *= this.gain;
    for (const channel of channels) channel.set(samples);
    // A marked write whose moment this block held has now been played into the audio graph.
    const rendered = this.speaker.speaker_rendered_clock();
    while (this.unrendered.length > 0 && this.unrendered[0].clock < rendered) {
      this.port.postMessage({ type: 'rendered', id: this.unrendered.shift().id });
    }
    let done = 0;
    while (done < frames) {
      const take = Math.min(frames - done, CHUNK_FRAMES - this.used);
      this.chunk.set(samples.subarray(done, done + take), this.used);
      this.used += take;
      done += take;
      if (this.used === CHUNK_FRAMES) this.sendChunk();
    }
    this.frames += frames;
    return true;
  }
}

registerProcessor('wavor-speaker', SpeakerProcessor);

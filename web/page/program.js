// The program (wavor.wasm) on the page: its imports, and Asyncify's unwind and rewind around
// the two calls that wait, so the program's own loops give the page its turn instead of
// freezing it.
const NORMAL = 0;
const UNWINDING = 1;
const REWINDING = 2;

export class Program {
  // `page` provides write(bytes), keys (a KeyQueue), clock (hundredthsDue, waitForHundredth),
  // portWrite(port, value, reading, gate), contractBroken(text) and abandoned (the run is
  // given up: the program stops at its next wait).
  constructor(page) {
    this.page = page;
    this.state = NORMAL;
    this.pending = null;
    this.exports = null;
  }

  async instantiate(module) {
    const instance = await WebAssembly.instantiate(module, { page: this.imports() });
    this.exports = instance.exports;
    this.exports._initialize();
  }

  bytes(address, length) {
    return new Uint8Array(this.exports.memory.buffer, address, length);
  }

  text(address) {
    const memory = new Uint8Array(this.exports.memory.buffer);
    let end = address;
    while (memory[end] !== 0) end += 1;
    return String.fromCharCode(...memory.subarray(address, end));
  }

  // An import that waits: its promise is awaited with the program unwound; the call returns
  // when the program is rewound to it.
  waiting(start) {
    return (...args) => {
      if (this.state === REWINDING) {
        this.exports.asyncify_stop_rewind();
        this.state = NORMAL;
        return;
      }
      const room = this.exports.asyncify_room();
      const header = new Uint32Array(this.exports.memory.buffer, room, 2);
      header[0] = room + 8;
      header[1] = room + this.exports.asyncify_room_size();
      this.pending = start(...args);
      this.exports.asyncify_start_unwind(room);
      this.state = UNWINDING;
    };
  }

  imports() {
    const page = this.page;
    return {
      page_write: (address, length) => page.write(this.bytes(address, length).slice()),
      page_key_waiting: () => page.keys.waiting(),
      page_key_take: () => page.keys.take(),
      page_wait_for_key: this.waiting((milliseconds) => page.keys.wait(milliseconds)),
      page_hundredths_due: () => page.clock.hundredthsDue(),
      page_wait_for_hundredth: this.waiting((hundredth) => page.clock.waitForHundredth(hundredth)),
      page_port_write: (port, value, reading, gate) => page.portWrite(port, value, reading, gate),
      page_tone_event: (kind, key, requested, divisor, count) =>
        page.toneEvent({ kind, key, requested, divisor, count }),
      page_contract_broken: (file, line, condition, reason) =>
        page.contractBroken(
          `wavor: contract broken at ${this.text(file)}:${line}: ${this.text(reason)} (${this.text(condition)})`),
    };
  }

  // Runs the program with the command line `line` (at most 127 characters); resolves with its
  // exit code.
  async run(line) {
    const room = this.exports.command_line_room();
    const length = Math.min(line.length, 127);
    const bytes = this.bytes(room, 128);
    for (let i = 0; i < length; i += 1) bytes[i] = line.charCodeAt(i) & 0xff;
    for (;;) {
      const code = this.exports.wavor_run(length);
      if (this.state !== UNWINDING) return code;
      this.exports.asyncify_stop_unwind();
      this.state = NORMAL;
      await this.pending;
      if (this.page.abandoned) throw new Error('the run was given up');
      this.exports.asyncify_start_rewind(this.exports.asyncify_room());
      this.state = REWINDING;
    }
  }
}

// Keys waiting for the program, oldest first, each with the page's time it was pressed at
// (null for keys typed ahead).
export class KeyQueue {
  constructor() {
    this.codes = [];
    this.times = [];
    this.readTime = null;
    this.wake = null;
  }

  push(codes, time = null) {
    this.codes.push(...codes);
    for (const _ of codes) this.times.push(time);
    if (this.wake) this.wake();
  }

  waiting() { return this.codes.length > 0; }

  take() {
    const time = this.times.shift();
    if (time !== null) this.readTime = time;
    return this.codes.shift();
  }

  // When the key last read was pressed (once; null when none since).
  takeReadTime() {
    const time = this.readTime;
    this.readTime = null;
    return time;
  }

  wait(milliseconds) {
    return new Promise((resolve) => {
      const timer = setTimeout(done, milliseconds);
      const self = this;
      function done() {
        clearTimeout(timer);
        if (self.wake === done) self.wake = null;
        resolve();
      }
      this.wake = done;
    });
  }
}

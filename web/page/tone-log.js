// The run's tone log, in the columns of the host's --log: one row for every tone that sounds
// (start, step, turn, retune) and one stop row at the end, each placed on the audio clock at
// the port write that made it heard (a tone at the gate's opening, the stop at its closing).
import { TIMER_CLOCK_HZ } from './timer-clock.js';

export const COLUMNS = ['utc', 'seconds', 'event', 'key', 'why', 'requested_hz', 'divisor',
                        'produced_hz', 'count', 'frame'];
const EVENTS = ['start', 'retune', 'step', 'turn', 'stop', 'stop'];
// As the host's key_name() names keys (host/record/key_name.cpp).
const KEY_NAMES = { 32: 'Space', 13: 'Enter', 27: 'Esc', 8: 'Backspace', 9: 'Tab', 127: 'Backspace' };
const EXTENDED_KEY = 0x100;
const EXTENDED_NAMES = {
  15: 'Shift-Tab', 71: 'Home', 72: 'Up', 73: 'PgUp', 75: 'Left', 76: 'Keypad 5', 77: 'Right',
  79: 'End', 80: 'Down', 81: 'PgDn', 82: 'Ins', 83: 'Del', 115: 'Ctrl-Left', 116: 'Ctrl-Right',
  117: 'Ctrl-End', 118: 'Ctrl-PgDn', 119: 'Ctrl-Home', 132: 'Ctrl-PgUp', 141: 'Ctrl-Up',
  143: 'Ctrl-Keypad 5', 145: 'Ctrl-Down', 146: 'Ctrl-Ins', 147: 'Ctrl-Del', 151: 'Alt-Home',
  152: 'Alt-Up', 153: 'Alt-PgUp', 155: 'Alt-Left', 157: 'Alt-Right', 159: 'Alt-End',
  160: 'Alt-Down', 161: 'Alt-PgDn', 162: 'Alt-Ins', 163: 'Alt-Del',
};
const HELD = ['', 'Shift-', 'Ctrl-', 'Alt-'];

export function utcText(milliseconds) { return new Date(milliseconds).toISOString(); }

// As the report line shows it (%g): 35, 440.12.
export function requestedHzText(centihertz) { return String(Number((centihertz / 100).toPrecision(6))); }

// TIMER_CLOCK_HZ / divisor to six decimals, cut off.
export function producedHzText(divisor) {
  const count = BigInt(divisor === 0 ? 65536 : divisor);
  const micro = (BigInt(TIMER_CLOCK_HZ) * 1000000n) / count;
  return `${micro / 1000000n}.${String(micro % 1000000n).padStart(6, '0')}`;
}

const hex = (code) => `0x${(code & 0xff).toString(16).padStart(2, '0')}`;

function extendedText(code) {
  if (code in EXTENDED_NAMES) return EXTENDED_NAMES[code];
  if (code >= 59 && code <= 68) return `F${code - 58}`;
  if (code >= 84 && code <= 113) return `${HELD[1 + Math.floor((code - 84) / 10)]}F${((code - 84) % 10) + 1}`;
  if (code >= 133 && code <= 140) return `${HELD[Math.floor((code - 133) / 2)]}F${((code - 133) % 2) + 11}`;
  return `0x00 ${hex(code)}`;
}

export function keyText(key) {
  if (key & EXTENDED_KEY) return extendedText(key & 0xff);
  if (key in KEY_NAMES) return KEY_NAMES[key];
  if (key > 32 && key < 127) return String.fromCharCode(key);
  if (key < 32) return `Ctrl-${String.fromCharCode(64 + key)}`;
  return hex(key);
}

function secondsText(frames, rate) {
  const micros = Math.round((frames * 1e6) / rate);
  return `${Math.floor(micros / 1e6)}.${String(micros % 1e6).padStart(6, '0')}`;
}

function csvField(text) {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// The frame of the speaker's output in which a write at timer clock `clock` is heard.
export function frameOf(clock, rate) { return Math.ceil((clock * rate) / TIMER_CLOCK_HZ); }

// A time as the host's closing line gives it: 22.11 s, 3 min 22.11 s, 1 h 02 min 05 s.
export function durationText(seconds) {
  if (seconds < 60) return `${seconds.toFixed(2)} s`;
  if (seconds < 3600) {
    const minutes = Math.floor(seconds / 60);
    return `${minutes} min ${(seconds - minutes * 60).toFixed(2).padStart(5, '0')} s`;
  }
  const whole = Math.round(seconds);
  const two = (n) => String(n).padStart(2, '0');
  return `${Math.floor(whole / 3600)} h ${two(Math.floor(whole / 60) % 60)} min ${two(whole % 60)} s`;
}

function wordsOf(tones, seconds) {
  const last = tones.at(-1);
  const count = `${tones.length} ${tones.length === 1 ? 'tone' : 'tones'}`;
  const time = seconds === null ? '' : `, ${durationText(seconds)} of tone`;
  return `${count}${time}; the last ${requestedHzText(last.requested)} Hz ` +
    `(produced ${producedHzText(last.divisor)} Hz)`;
}

export class ToneLog {
  constructor() { this.rows = []; }

  // A tone event of the core; `clockOf()` gives, once known, the timer clock of the gate write
  // that placed it.
  add(event, clockOf) {
    const stop = event.kind >= 4;
    const why = event.kind === 4 ? 'esc' : event.kind === 5 ? 'sweep_end' : '';
    const key = event.kind === 1 || (event.kind === 4) ? event.key : 0;
    this.rows.push({ utc: Date.now(), event: EVENTS[event.kind] ?? 'stop', key, why: stop ? why : '',
                     requested: event.requested, divisor: event.divisor, count: event.count, clockOf });
  }

  // The rows with their times: `rate` the audio's, `firstFrame` the recording's first frame
  // (null without a recording).
  resolved(rate, firstFrame) {
    if (this.rows.length === 0) return [];
    const frames = this.rows.map((row) => {
      const clock = row.clockOf();
      return clock === null ? null : frameOf(clock, rate);
    });
    const first = frames[0];
    return this.rows.map((row, i) => ({
      utc: utcText(row.utc),
      seconds: frames[i] === null || first === null ? '' : secondsText(frames[i] - first, rate),
      event: row.event,
      key: row.key ? keyText(row.key) : '',
      why: row.why,
      requested_hz: requestedHzText(row.requested),
      divisor: String(row.divisor),
      produced_hz: producedHzText(row.divisor),
      count: row.count >= 0 ? String(row.count) : '',
      frame: frames[i] === null || firstFrame === null ? '' : String(frames[i] - firstFrame),
    }));
  }

  // What sounded, in the words of the host's closing line: the tones, how long they sounded
  // (when the audio placed them) and the last one.
  closingWords(rate) {
    const tones = this.rows.filter((row) => row.event !== 'stop');
    if (tones.length === 0) return null;
    const clocks = this.rows.map((row) => row.clockOf());
    let sounded = 0;
    for (let i = 0; i + 1 < this.rows.length; i += 1) {
      if (this.rows[i].event === 'stop') continue;
      if (clocks[i] === null || clocks[i + 1] === null || !rate) return wordsOf(tones, null);
      sounded += frameOf(clocks[i + 1], rate) - frameOf(clocks[i], rate);
    }
    return wordsOf(tones, rate ? sounded / rate : null);
  }

  csv(rate, firstFrame) {
    const lines = [COLUMNS.join(',')];
    for (const row of this.resolved(rate, firstFrame)) {
      lines.push(COLUMNS.map((column) => csvField(row[column])).join(','));
    }
    return `${lines.join('\n')}\n`;
  }
}

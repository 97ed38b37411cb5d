// Measurements of a recording: a WAV file's samples, where a tone starts and stops, its
// frequency from its rising zero crossings, and the share of its energy away from the
// harmonics of that frequency.
export function readWav(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const word = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  if (word(0) !== 'RIFF' || word(8) !== 'WAVE') throw new Error('not a WAV file');
  let at = 12;
  let format = null;
  while (at + 8 <= bytes.length) {
    const id = word(at);
    const size = view.getUint32(at + 4, true);
    if (id === 'fmt ') {
      format = { code: view.getUint16(at + 8, true), channels: view.getUint16(at + 10, true),
                 rate: view.getUint32(at + 12, true), bits: view.getUint16(at + 22, true) };
    } else if (id === 'data') {
      if (!format || format.code !== 1 || format.bits !== 16 || format.channels !== 1) {
        throw new Error(`unexpected WAV format ${JSON.stringify(format)}`);
      }
      const samples = new Float64Array(size / 2);
      for (let i = 0; i < samples.length; i += 1) samples[i] = view.getInt16(at + 8 + 2 * i, true) / 32768;
      return { rate: format.rate, samples };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('WAV without data');
}

// Where the sound first reaches `level` from silence, and where it last falls back below it
// (fractional frames, interpolated).
export function soundingSpan(samples, level) {
  let first = -1;
  for (let i = 1; i < samples.length; i += 1) {
    if (Math.abs(samples[i]) >= level) {
      const a = Math.abs(samples[i - 1]);
      first = i - 1 + (level - a) / (Math.abs(samples[i]) - a);
      break;
    }
  }
  let last = -1;
  for (let i = samples.length - 1; i > 0; i -= 1) {
    if (Math.abs(samples[i - 1]) >= level) {
      const a = Math.abs(samples[i - 1]);
      last = i - 1 + (a - level) / (a - Math.abs(samples[i]));
      break;
    }
  }
  return { first, last };
}

// The frequency of the tone in samples [from, to), from a straight line through the times of
// its rising zero crossings.
export function crossingFrequency(samples, from, to, rate) {
  const times = [];
  for (let i = from + 1; i < to; i += 1) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      times.push(i - 1 + -samples[i - 1] / (samples[i] - samples[i - 1]));
    }
  }
  const n = times.length;
  const meanK = (n - 1) / 2;
  const meanT = times.reduce((sum, t) => sum + t, 0) / n;
  let num = 0;
  let den = 0;
  times.forEach((t, k) => { num += (k - meanK) * (t - meanT); den += (k - meanK) ** 2; });
  return rate / (num / den);
}

function besselI0(x) {
  let sum = 1;
  let term = 1;
  for (let k = 1; k < 200; k += 1) {
    term *= (x / (2 * k)) ** 2;
    sum += term;
    if (term < 1e-20 * sum) break;
  }
  return sum;
}

function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i += 1) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const angle = (-2 * Math.PI) / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; k += 1) {
        const wr = Math.cos(angle * k);
        const wi = Math.sin(angle * k);
        const a = start + k;
        const b = a + size / 2;
        const tr = re[b] * wr - im[b] * wi;
        const ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

// Energy away from the harmonics of `frequency`, in dB of the whole, over `length` (a power
// of two) samples from `from`, through a Kaiser window whose side lobes lie far below it.
export function nonHarmonicDb(samples, from, length, rate, frequency) {
  const beta = 20;
  const re = new Float64Array(length);
  const im = new Float64Array(length);
  const norm = besselI0(beta);
  for (let i = 0; i < length; i += 1) {
    const x = (2 * i) / (length - 1) - 1;
    re[i] = samples[from + i] * (besselI0(beta * Math.sqrt(1 - x * x)) / norm);
  }
  fft(re, im);
  const binHz = rate / length;
  const guard = 12;  // bins either side of a harmonic: the window's main lobe and more
  let total = 0;
  let away = 0;
  for (let bin = 0; bin <= length / 2; bin += 1) {
    const power = re[bin] ** 2 + im[bin] ** 2;
    total += power;
    const hz = bin * binHz;
    const harmonic = Math.round(hz / frequency);
    if (Math.abs(hz - harmonic * frequency) / binHz > guard) away += power;
  }
  return 10 * Math.log10(away / total);
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

export function parseCsv(text) {
  const [header, ...lines] = text.trim().split('\n');
  const columns = header.split(',');
  return { header, rows: lines.map((line) => Object.fromEntries(line.split(',').map((v, i) => [columns[i], v]))) };
}

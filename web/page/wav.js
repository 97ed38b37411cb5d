// A WAV file of 16-bit PCM, one channel, from samples already converted to 16 bits.
export function int16Samples(floats) {
  const out = new Int16Array(floats.length);
  for (let i = 0; i < floats.length; i += 1) {
    out[i] = Math.max(-32768, Math.min(32767, Math.round(floats[i] * 32767)));
  }
  return out;
}

export function wavFile(chunks, sampleRate) {
  const frames = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const header = new DataView(new ArrayBuffer(44));
  const text = (at, word) => { for (let i = 0; i < 4; i += 1) header.setUint8(at + i, word.charCodeAt(i)); };
  text(0, 'RIFF');
  header.setUint32(4, 36 + frames * 2, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  header.setUint32(16, 16, true);
  header.setUint16(20, 1, true);  // PCM
  header.setUint16(22, 1, true);  // one channel
  header.setUint32(24, sampleRate, true);
  header.setUint32(28, sampleRate * 2, true);
  header.setUint16(32, 2, true);
  header.setUint16(34, 16, true);
  text(36, 'data');
  header.setUint32(40, frames * 2, true);
  return new Blob([header, ...chunks], { type: 'audio/wav' });
}

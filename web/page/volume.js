// The volume the visitor hears, in dB of full scale at the tone's peak: the speaker itself
// plays at -6 dB, the loudest the page offers; by default the page is quieter than that.
export const VOLUME_MAX_DB = -6;
export const VOLUME_MIN_DB = -60;
export const VOLUME_DEFAULT_DB = -20;

// A stored or typed level as a whole number of dB within the range; the default for anything else.
export function volumeDb(text) {
  const db = text === null || text === undefined || text === '' ? NaN : Number(text);
  if (!Number.isFinite(db)) return VOLUME_DEFAULT_DB;
  return Math.round(Math.min(VOLUME_MAX_DB, Math.max(VOLUME_MIN_DB, db)));
}

// The factor on the speaker's own level that gives `db`.
export function gainOf(db) { return 10 ** ((db - VOLUME_MAX_DB) / 20); }

export function volumeText(db) { return `${db < 0 ? '\u2212' : ''}${Math.abs(db)} dB`; }

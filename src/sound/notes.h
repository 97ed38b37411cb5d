// Note pitches: MIDI note numbers (60 is C4, 69 is A4 at 440 Hz) turned into timer divisors
// through the twelve equal-tempered pitches of octave 4, and a note played on channel 2.
#ifndef WAVOR_NOTES_H
#define WAVOR_NOTES_H

#include <stdint.h>

// The pitches of C4 .. B4 in hundredths of a hertz: 440 * 2^((index - 9) / 12) Hz, rounded
// to the nearest hundredth.
extern const uint32_t NOTE_OCTAVE_TABLE[12];

// The lowest note whose divisor fits the 16 bits of channel 2 (D0, divisor 65023).
const int16_t LOWEST_PLAYABLE_NOTE = 14;

// The divisor of a note: only its low 7 bits count (128 is 0; -1 and 255 are 127); the table's
// pitch is halved (shifted right, odd hundredths dropped) or doubled once per octave away from
// octave 4, and TIMER_CLOCK_X100 is divided by it, remainder dropped. Notes 0 .. 13 give
// quotients above 65535, which channel 2 cannot hold; see playable_note.
uint32_t note_to_divisor(int16_t note);

// The note that is really sounded for `note`: its low 7 bits, and for notes 0 .. 13, which lie
// below the lowest pitch channel 2 can make, the same note one or two octaves up (0 and 1 go
// up two octaves, to 24 and 25; 2 .. 13 one, to 14 .. 25). Its divisor always fits 16 bits.
int16_t playable_note(int16_t note);

// The 16-bit divisor channel 2 is loaded with for `note`.
uint16_t note_channel2_divisor(int16_t note);

// Loads channel 2 with the note's divisor (the three writes of speaker_set_divisor). The gate
// is not touched: the note is heard only while the speaker is on.
void speaker_play_note(int16_t note);

#endif

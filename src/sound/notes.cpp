#include "sound/notes.h"

#include "sound/speaker.h"

const uint32_t NOTE_OCTAVE_TABLE[12] = {
    26163,  // C4
    27718,  // Db4
    29366,  // D4
    31113,  // Eb4
    32963,  // E4
    34923,  // F4
    36999,  // Gb4
    39200,  // G4
    41530,  // Ab4
    44000,  // A4
    46616,  // Bb4
    49388,  // B4
};

// The octave the table holds, as note div 12.
static const int TABLE_OCTAVE = 5;

uint32_t note_to_divisor(int16_t note) {
    unsigned number = (uint16_t)note & 0x7Fu;
    uint32_t pitch = NOTE_OCTAVE_TABLE[number % 12];
    int shift = (int)(number / 12) - TABLE_OCTAVE;
    if (shift < 0) {
        pitch >>= -shift;
    } else {
        pitch <<= shift;
    }
    return TIMER_CLOCK_X100 / pitch;
}

// Below D0 the quotient no longer fits 16 bits, and its low 16 bits would be some unrelated,
// much higher pitch. Holding all fourteen notes at the lowest divisor (65535, 18.21 Hz, a
// slightly flat D0) would turn a bass line into one buzz; transposing out-of-range notes by
// whole octaves is what players do on an instrument without the low notes, and it keeps every
// note's name, so melodies and chords stay in tune.
int16_t playable_note(int16_t note) {
    int16_t number = (int16_t)((uint16_t)note & 0x7Fu);
    while (number < LOWEST_PLAYABLE_NOTE) number = (int16_t)(number + 12);
    return number;
}

uint16_t note_channel2_divisor(int16_t note) {
    return (uint16_t)note_to_divisor(playable_note(note));
}

void speaker_play_note(int16_t note) { speaker_set_divisor(note_channel2_divisor(note)); }

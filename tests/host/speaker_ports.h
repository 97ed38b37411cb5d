// The port sequences the program writes to the emulated speaker, stamped with a timer clock:
// a new divisor for timer channel 2 (mode 3, low byte then high byte) and the gate and speaker
// data bits of port 61h, the other bits left as they read. Shared by the host tests and the
// benchmarks.
#ifndef WAVOR_TESTS_SPEAKER_PORTS_H
#define WAVOR_TESTS_SPEAKER_PORTS_H

#include <stdint.h>

#include "sound/speaker.h"
#include "pc/pc_speaker.h"

inline void set_divisor(PcSpeaker& speaker, uint16_t divisor, uint64_t at) {
    speaker.port_write(TIMER_MODE_PORT, CHANNEL2_SQUARE_WAVE, at);
    speaker.port_write(TIMER_CHANNEL2_PORT, divisor & 0xFF, at);
    speaker.port_write(TIMER_CHANNEL2_PORT, divisor >> 8, at);
}

inline void gate(PcSpeaker& speaker, bool on, uint64_t at) {
    uint8_t value = speaker.port_read(SYSTEM_CONTROL_PORT);
    speaker.port_write(SYSTEM_CONTROL_PORT,
                       on ? (value | SPEAKER_BITS) : (value & (uint8_t)~SPEAKER_BITS), at);
}

#endif

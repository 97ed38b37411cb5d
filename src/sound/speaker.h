// The speaker driver: frequency <-> timer divisor arithmetic, channel 2 of the 8253/8254
// timer and the speaker gate in the system control port. It keeps no state: the timer holds
// the divisor and port 61h holds the gate.
#ifndef WAVOR_SPEAKER_H
#define WAVOR_SPEAKER_H

#include <stdint.h>

// A frequency in hundredths of a hertz.
typedef uint32_t Centihertz;

// The timer's input clock, in hertz and in hundredths of a hertz.
const uint32_t TIMER_CLOCK_HZ = 1193180u;
const uint32_t TIMER_CLOCK_X100 = TIMER_CLOCK_HZ * 100u;

const uint16_t TIMER_MODE_PORT = 0x43;      // mode register of the timer
const uint16_t TIMER_CHANNEL2_PORT = 0x42;  // count register of channel 2
const uint16_t SYSTEM_CONTROL_PORT = 0x61;  // bit 0 gates channel 2, bit 1 feeds the speaker
// Channel 2, low byte then high byte, mode 3 (square wave), binary counting.
const uint8_t CHANNEL2_SQUARE_WAVE = 0xB6;
const uint8_t TIMER2_GATE_BIT = 0x01;   // port 61h: channel 2 counts while set
const uint8_t SPEAKER_DATA_BIT = 0x02;  // port 61h: channel 2's OUT reaches the speaker while set
const uint8_t SPEAKER_BITS = TIMER2_GATE_BIT | SPEAKER_DATA_BIT;

// TIMER_CLOCK_X100 / frequency, remainder dropped: the tone is the requested one or a little
// above it. `frequency` is never 0.
uint32_t freq_to_divisor(uint16_t frequency);
// The frequency a divisor really produces, in whole hundredths (fraction cut off).
uint32_t divisor_to_freq(uint32_t divisor);

// Loads channel 2: the mode byte, then the low and the high byte. Port 61h is not touched.
void speaker_set_divisor(uint16_t divisor);
// Loads channel 2 with freq_to_divisor(frequency), which fits its 16 bits from 18.21 Hz up.
void speaker_set_frequency(uint16_t frequency);
// Opens / closes the gate by a read-modify-write of port 61h that keeps the other bits.
void speaker_on(void);
void speaker_off(void);

#endif

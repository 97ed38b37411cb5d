// value * numerator / denominator, exact in 128-bit arithmetic (no 64-bit value and factor
// overflows), rounded as each name says. Timer clocks, audio frames and nanoseconds all turn
// into one another this way.
#ifndef WAVOR_MUL_DIV_H
#define WAVOR_MUL_DIV_H

#include <stdint.h>

#include "sound/speaker.h"

// Rounded down.
inline uint64_t mul_div_floor(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return (uint64_t)((unsigned __int128)value * numerator / denominator);
}

// Rounded up.
inline uint64_t mul_div_ceil(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return (uint64_t)(((unsigned __int128)value * numerator + denominator - 1) / denominator);
}

// Rounded to the nearest, halves up.
inline uint64_t mul_div_nearest(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return (uint64_t)(((unsigned __int128)value * numerator + denominator / 2) / denominator);
}

// The frame of audio at `rate` in which timer clock `clock` is heard: the first frame whose
// time is at or after it.
inline uint64_t frame_at_clock(uint64_t clock, uint32_t rate) {
    return mul_div_ceil(clock, rate, TIMER_CLOCK_HZ);
}

#endif

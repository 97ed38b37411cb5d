// value * numerator / denominator, exact in 128-bit arithmetic (no 64-bit value and factor
// overflows), rounded as each name says. Timer clocks, audio frames and nanoseconds all turn
// into one another this way, a few times for every hundredth of a second a render makes: where
// the product fits 64 bits (the first years of a run), the processor's own divide does it.
#ifndef WAVOR_MUL_DIV_H
#define WAVOR_MUL_DIV_H

#include <stdint.h>

#include "sound/speaker.h"

// (value * numerator + add) / denominator, `add` less than `denominator`.
inline uint64_t mul_add_div(uint64_t value, uint64_t numerator, uint64_t add,
                            uint64_t denominator) {
    uint64_t product;
    if (!__builtin_mul_overflow(value, numerator, &product) && product <= UINT64_MAX - add)
        return (product + add) / denominator;
    return (uint64_t)(((unsigned __int128)value * numerator + add) / denominator);
}

// Rounded down.
inline uint64_t mul_div_floor(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return mul_add_div(value, numerator, 0, denominator);
}

// Rounded up.
inline uint64_t mul_div_ceil(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return mul_add_div(value, numerator, denominator - 1, denominator);
}

// Rounded to the nearest, halves up.
inline uint64_t mul_div_nearest(uint64_t value, uint64_t numerator, uint64_t denominator) {
    return mul_add_div(value, numerator, denominator / 2, denominator);
}

// The frame of audio at `rate` in which timer clock `clock` is heard: the first frame whose
// time is at or after it.
inline uint64_t frame_at_clock(uint64_t clock, uint32_t rate) {
    return mul_div_ceil(clock, rate, TIMER_CLOCK_HZ);
}

#endif

// The band-limited step the buffer adds for each level step, as a table of fixed-point taps.
//
// The kernel is a sinc cut off at CUTOFF of the sample rate under a Kaiser window of shape
// KAISER_BETA: its stopband starts at half the sample rate and lies below -120 dB, so steps
// leave nothing that folds back into the audible band. Its integral, the step g(x), rises from
// 0 at x = 0 to 1 at x = WIDTH. A step at a fraction f past sample i adds g(k - f) - g(k - 1 - f)
// to sample i + k, k = 1 .. TAPS: row f of the table. Rows are tabled for f = p / PHASES,
// p = 0 .. PHASES, and interpolated between.
//
// The table is data, made once by tools/make_kernel_table.cpp from the constants here and
// kept in band_limited_kernel_table.cpp, so every build and every target has the same taps
// bit for bit and a run starts without computing them.
#ifndef WAVOR_PC_BAND_LIMITED_KERNEL_H
#define WAVOR_PC_BAND_LIMITED_KERNEL_H

#include <stdint.h>

#include "pc/band_limited_buffer.h"

struct KernelTable {
    static constexpr double CUTOFF = 0.42;
    static constexpr double KAISER_BETA = 12.0;
    static constexpr int STEPS_PER_PHASE = 8;  // integration steps per table phase
    static constexpr int WIDTH = BandLimitedBuffer::KERNEL_WIDTH;
    static constexpr int PHASES = BandLimitedBuffer::PHASES;
    static constexpr int TAPS = BandLimitedBuffer::TAPS;
    static constexpr int CENTRE_TAP = TAPS / 2;
    // One level in fixed point: every row of taps sums to exactly this.
    static constexpr int64_t UNIT = int64_t(1) << 30;
    // A level path within [-1, 1] reads at most total_variation levels (and the taps' rounding
    // adds a few units per step): below two levels it stays within 2^31 in fixed point.
    static constexpr double MOST_VARIATION = 1.95;

    int32_t rows[PHASES + 1][TAPS];
    double peak;             // the step's highest value
    double total_variation;  // the sum of its rises and falls
};

// What the sample loops rely on from the table: each row adds exactly one level, so the
// integrated level never drifts; each tap, and so one between two rows, is less than one
// level; the step's variation keeps the band-limited level of the speaker within 32 bits.
constexpr bool rows_add_one_level(const KernelTable& table) {
    for (const auto& row : table.rows) {
        int64_t sum = 0;
        for (int32_t tap : row) sum += tap;
        if (sum != KernelTable::UNIT) return false;
    }
    return true;
}
constexpr bool taps_are_below_one_level(const KernelTable& table) {
    for (const auto& row : table.rows)
        for (int32_t tap : row)
            if ((tap < 0 ? -int64_t(tap) : tap) >= KernelTable::UNIT - KernelTable::TAPS)
                return false;
    return true;
}
constexpr bool variation_fits_32_bits(const KernelTable& table) {
    return table.total_variation < KernelTable::MOST_VARIATION;
}

// The table, the same for every buffer (band_limited_kernel_table.cpp).
extern const KernelTable BAND_LIMITED_KERNEL;

#endif

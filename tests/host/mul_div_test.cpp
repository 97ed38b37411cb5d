// The conversions between timer clocks, frames and nanoseconds: each rounds as its name says,
// and a day's worth of nanoseconds times a rate does not overflow on the way.
#include <gtest/gtest.h>

#include "pc/mul_div.h"

namespace {

struct MulDivCase {
    uint64_t value, numerator, denominator;
    uint64_t floor, ceil, nearest;
};

const MulDivCase CASES[] = {
    {7, 1, 2, 3, 4, 4},  // a half: up to the nearest
    {5, 1, 3, 1, 2, 2},
    {4, 1, 3, 1, 2, 1},
    {6, 1, 3, 2, 2, 2},  // exact: all three agree
    {0, 48000, TIMER_CLOCK_HZ, 0, 0, 0},
    // Ten years of nanoseconds at 192 kHz: the product is far past 64 bits.
    {315'360'000'000'000'000ull, 192000, 1'000'000'000, 60'549'120'000'000ull,
     60'549'120'000'000ull, 60'549'120'000'000ull},
    {UINT64_MAX, 3, 3, UINT64_MAX, UINT64_MAX, UINT64_MAX},
    // The product fits 64 bits, the rounding's addition to it does not.
    {UINT64_MAX, 1, 2, (1ull << 63) - 1, 1ull << 63, 1ull << 63},
};

TEST(MulDiv, RoundsAsNamedWithoutOverflow) {
    for (const MulDivCase& c : CASES) {
        SCOPED_TRACE(testing::Message()
                     << c.value << " * " << c.numerator << " / " << c.denominator);
        EXPECT_EQ(mul_div_floor(c.value, c.numerator, c.denominator), c.floor);
        EXPECT_EQ(mul_div_ceil(c.value, c.numerator, c.denominator), c.ceil);
        EXPECT_EQ(mul_div_nearest(c.value, c.numerator, c.denominator), c.nearest);
    }
}

TEST(MulDiv, AClockIsHeardInTheFirstFrameAtOrAfterIt) {
    // At 48 kHz a frame is 24.8579... clocks: frame 1 starts at clock 24.86, frame 2 at 49.72.
    EXPECT_EQ(frame_at_clock(0, 48000), 0u);
    EXPECT_EQ(frame_at_clock(1, 48000), 1u);
    EXPECT_EQ(frame_at_clock(24, 48000), 1u);
    EXPECT_EQ(frame_at_clock(25, 48000), 2u);
    // A whole second of clocks is exactly a second of frames.
    EXPECT_EQ(frame_at_clock(TIMER_CLOCK_HZ, 48000), 48000u);
}

}  // namespace

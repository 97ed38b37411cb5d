#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "speaker/band_limited_buffer.h"

namespace {

std::vector<float> read_all(BandLimitedBuffer& buffer) {
    std::vector<float> out(buffer.samples_available());
    out.resize(buffer.read_samples(out.data(), out.size()));
    return out;
}

void append(std::vector<float>& to, const std::vector<float>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST(BandLimitedBuffer, ReadableSamplesAreFinalAStepAtTheFrameEndOnlyShapesLaterOnes) {
    const uint64_t c = 123457;  // not on a sample boundary
    BandLimitedBuffer early, late;
    early.add_step(c, 0.5f);
    early.end_frame(c);
    std::vector<float> a = read_all(early);
    late.end_frame(c);
    std::vector<float> b = read_all(late);
    ASSERT_EQ(a, b);  // samples up to the one at c do not depend on a step at c
    late.add_step(c, 0.5f);
    early.end_frame(c + 5000);
    late.end_frame(c + 5000);
    append(a, read_all(early));
    append(b, read_all(late));
    EXPECT_EQ(a, b);
    EXPECT_GT(a.back(), 0.45f);
}

TEST(BandLimitedBuffer, EndFrameMakesEverySampleUpToTheOneAtItsClockReadable) {
    for (uint32_t rate : {44100u, 48000u, 96000u}) {
        BandLimitedBuffer buffer(rate, 1193180, 100000);
        for (uint64_t clock : {0ull, 1ull, 26ull, 27ull, 28ull, 1193180ull / 2, 1193180ull}) {
            buffer.end_frame(clock);
            // Sample n sits at n * 1193180 / rate: readable once the frame reaches it.
            uint64_t through = clock * rate / 1193180;
            EXPECT_EQ(buffer.samples_read() + buffer.samples_available(), through + 1)
                << rate << " Hz, clock " << clock;
            std::vector<float> ignored = read_all(buffer);
        }
    }
}

TEST(BandLimitedBuffer, AStepOutsideTheWindowIsMovedToItsEdgeAndKeepsItsHeight) {
    BandLimitedBuffer buffer(48000, 1193180, 1000);
    buffer.end_frame(20000);  // samples 0 .. 804 finished
    std::vector<float> x = read_all(buffer);
    buffer.add_step(10000, 0.5f);       // before the finished frame: moved to clock 20000
    buffer.add_step(100000000, 0.25f);  // far past the window: moved to its end
    x.clear();
    for (uint64_t clock = 20000; x.size() < 1200; clock += 10000) {
        buffer.end_frame(clock);
        append(x, read_all(buffer));
    }
    // Sample 805 is x[0]. The first step is centred at 804.6 + 16, the second at 1804 + 16.
    EXPECT_NEAR(x[36], 0.5f, 0.01f);
    EXPECT_NEAR(x[1035] - x[995], 0.25f, 0.01f);
}

TEST(BandLimitedBuffer, AHeldLevelDecaysThroughTheDcBlocker) {
    BandLimitedBuffer buffer(48000, 1193180, 50000);
    buffer.add_step(0, 0.8f);
    std::vector<float> x;
    for (int second = 0; second < 2; ++second) {
        buffer.end_frame(uint64_t(second + 1) * 1193180);
        append(x, read_all(buffer));
    }
    // A one-pole high-pass at 2 Hz: the step has fallen to exp(-2 pi 2 t).
    EXPECT_NEAR(x[48000 / 4], 0.8 * std::exp(-2 * M_PI * 2 * 0.25), 0.005);
    EXPECT_LT(std::fabs(x.back()), 1e-4f);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/band_limited_buffer.h"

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
    early.add_step(c, 1);
    early.end_frame(c);
    std::vector<float> a = read_all(early);
    late.end_frame(c);
    std::vector<float> b = read_all(late);
    ASSERT_EQ(a, b);  // samples up to the one at c do not depend on a step at c
    late.add_step(c, 1);
    early.end_frame(c + 5000);
    late.end_frame(c + 5000);
    append(a, read_all(early));
    append(b, read_all(late));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.back(), 1.0f);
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

TEST(BandLimitedBuffer, AHeldLevelIsExactAfterAnyNumberOfSteps) {
    // Steps in fixed point sum to whole levels exactly: a level held after 200000 steps at
    // all sorts of sub-sample phases reads as that level, and a return to 0 as digital zero.
    BandLimitedBuffer buffer(44100, 1193180, 50000, 0.3f);
    uint64_t clock = 1000;
    buffer.add_step(clock, 1);
    for (int step = 0; step < 200000; ++step) {
        clock += 1193180 / 1311 + step % 7;
        buffer.add_step(clock, step % 2 ? 2 : -2);  // +1, -1, +1 ... ending at +1
        if (step % 1000 == 0) {
            buffer.end_frame(clock);
            read_all(buffer);
        }
    }
    buffer.end_frame(clock + 100000);
    std::vector<float> held = read_all(buffer);
    ASSERT_GT(held.size(), 1000u);
    for (size_t n = held.size() - 1000; n < held.size(); ++n) ASSERT_EQ(held[n], 0.3f) << n;
    buffer.add_step(clock + 100000, -1);
    buffer.end_frame(clock + 200000);
    std::vector<float> rest = read_all(buffer);
    ASSERT_GT(rest.size(), 1000u);
    for (size_t n = rest.size() - 1000; n < rest.size(); ++n) ASSERT_EQ(rest[n], 0.0f) << n;
}

TEST(BandLimitedBuffer, AStepShapeIsTheSameAtEveryPhaseUpToItsPlace) {
    // The step's shape, delayed by half the kernel: 0 before it, 1 after it, the overshoot
    // of its first ripple at most step_peak() and the variation at most total_variation().
    for (uint64_t clock : {100000ull, 100001ull, 100013ull, 100024ull}) {
        BandLimitedBuffer buffer(48000, 1193180, 10000);
        buffer.add_step(clock, 1);
        buffer.end_frame(clock + 100000);
        std::vector<float> x = read_all(buffer);
        double centre = double(clock) * 48000 / 1193180 + BandLimitedBuffer::delay_samples();
        double variation = 0;
        for (size_t n = 0; n < x.size(); ++n) {
            if (n + 25 < centre) {
                ASSERT_EQ(x[n], 0.0f) << n;
            }
            if (n > centre + 25) {
                ASSERT_EQ(x[n], 1.0f) << n;
            }
            ASSERT_LE(x[n], BandLimitedBuffer::step_peak() + 1e-6) << n;
            if (n > 0) variation += std::fabs(x[n] - x[n - 1]);
        }
        EXPECT_LE(variation, BandLimitedBuffer::total_variation() + 1e-6);
        EXPECT_GT(BandLimitedBuffer::step_peak(), 1.05);  // the ripple is there to be measured
    }
}

using BandLimitedBufferDeathTest = ::testing::Test;

TEST(BandLimitedBufferDeathTest, AStepBeforeTheLastOneStopsTheProgram) {
    EXPECT_DEATH(
        {
            BandLimitedBuffer buffer;
            buffer.add_step(5000, 1);
            buffer.add_step(4999, -1);
        },
        "contract broken.*time order");
}

TEST(BandLimitedBufferDeathTest, AStepBeforeTheFinishedFrameStopsTheProgram) {
    EXPECT_DEATH(
        {
            BandLimitedBuffer buffer;
            buffer.end_frame(20000);
            buffer.add_step(10000, 1);
        },
        "contract broken");
}

TEST(BandLimitedBufferDeathTest, AStepPastTheBuffersReachStopsTheProgram) {
    EXPECT_DEATH(
        {
            BandLimitedBuffer buffer(48000, 1193180, 1000);
            buffer.add_step(100000000, 1);
        },
        "contract broken.*capacity");
}

}  // namespace

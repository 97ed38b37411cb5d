#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "pc/band_limited_buffer.h"
#include "pc/sound_stretch.h"
#include "pc/timer_channel2.h"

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

// The buffer as it was computed before plateaus were filled and taps worked in 32 bits: every
// tap interpolated in 64 bits, every sample the running sum of its differences. The buffer
// must read exactly these samples.
class ReferenceBuffer {
public:
    ReferenceBuffer(uint32_t rate, float scale) : rate_(rate) {
        for (int k = 0; k < BandLimitedBuffer::TAPS; ++k) unit_ += BandLimitedBuffer::kernel_row(0)[k];
        scale_ = double(scale) / double(unit_);
    }

    void add_step(uint64_t clock, int delta) {
        const int taps = BandLimitedBuffer::TAPS, centre = taps / 2;
        unsigned __int128 position = (unsigned __int128)clock * rate_;
        uint64_t sample = uint64_t(position / TIMER_CLOCK_HZ);
        uint64_t remainder = uint64_t(position % TIMER_CLOCK_HZ);
        if (deltas_.size() < sample + 1 + taps) deltas_.resize(sample + 1 + taps, 0);
        uint64_t fine = (remainder * (uint64_t(BandLimitedBuffer::PHASES) << 16)) / TIMER_CLOCK_HZ;
        int p = int(fine >> 16);
        int64_t t = int64_t(fine & 0xFFFF);
        const int32_t* a = BandLimitedBuffer::kernel_row(p);
        const int32_t* b = BandLimitedBuffer::kernel_row(p + 1);
        int64_t* out = &deltas_[sample + 1];
        int64_t row_sum = 0;
        for (int k = 0; k < taps; ++k) {
            int64_t tap = a[k] + ((int64_t(b[k] - a[k]) * t) >> 16);
            row_sum += tap;
            out[k] += tap * delta;
        }
        out[centre] += (unit_ - row_sum) * delta;
    }

    std::vector<float> samples(size_t count) {
        deltas_.resize(std::max(deltas_.size(), count), 0);
        std::vector<float> out(count);
        int64_t level = 0;
        for (size_t j = 0; j < count; ++j) {
            level += deltas_[j];
            out[j] = float(double(level) * scale_);
        }
        return out;
    }

private:
    uint32_t rate_;
    int64_t unit_ = 0;
    double scale_;
    std::vector<int64_t> deltas_;
};

// What the program does to the speaker in one case: a divisor from the start, retuned every
// `retune_ms` by `retune_by` (a sweep), the speaker gated off and on every `gate_ms`.
struct SpeakerScript {
    uint32_t rate;
    uint32_t divisor;  // 65536 as the timer takes a count of 0
    int retune_by;
    int retune_ms;
    int gate_ms;
};

std::vector<LevelTransition> transitions(const SpeakerScript& script, uint64_t end_clock) {
    std::vector<LevelTransition> out;
    auto sink = [&](LevelTransition t) { out.push_back(t); };
    TimerChannel2 timer;
    auto set_divisor = [&](uint32_t divisor) {
        timer.write_control(CHANNEL2_SQUARE_WAVE, sink);
        timer.write_count(uint8_t(divisor), sink);
        timer.write_count(uint8_t(divisor >> 8), sink);
    };
    set_divisor(script.divisor);
    timer.set_port61(SPEAKER_BITS, sink);
    uint32_t divisor = script.divisor;
    bool on = true;
    const uint64_t ms = TIMER_CLOCK_HZ / 1000;
    uint64_t next_retune = script.retune_ms > 0 ? script.retune_ms * ms : UINT64_MAX;
    uint64_t next_gate = script.gate_ms > 0 ? script.gate_ms * ms + 17 : UINT64_MAX;
    for (;;) {
        uint64_t next = std::min({next_retune, next_gate, end_clock});
        timer.advance(next, sink);
        if (next == end_clock) return out;
        if (next == next_retune) {
            divisor = uint32_t(std::clamp<int64_t>(int64_t(divisor) + script.retune_by, 2, 65536));
            set_divisor(divisor);
            next_retune += script.retune_ms * ms;
        }
        if (next == next_gate) {
            on = !on;
            timer.set_port61(on ? SPEAKER_BITS : 0, sink);
            next_gate += script.gate_ms * ms;
        }
    }
}

// A script's first three seconds, its steps, and the reference's samples of them.
class BandLimitedBufferAgainstReference : public ::testing::TestWithParam<SpeakerScript> {
protected:
    const SpeakerScript script = GetParam();
    const size_t total = 3 * script.rate;
    const uint64_t end_clock = uint64_t(total) * TIMER_CLOCK_HZ / script.rate;
    const float scale = 0.4f;
    const std::vector<LevelTransition> steps = transitions(script, end_clock);

    std::vector<float> reference_samples() const {
        ReferenceBuffer reference(script.rate, scale);
        int level = 0;
        for (const LevelTransition& t : steps) {
            reference.add_step(t.clock, t.level - level);
            level = t.level;
        }
        return reference.samples(total);
    }
    void expect_reference(const std::vector<float>& got) const {
        std::vector<float> expected = reference_samples();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t n = 0; n < total; ++n)
            ASSERT_EQ(std::bit_cast<uint32_t>(got[n]), std::bit_cast<uint32_t>(expected[n]))
                << "sample " << n << ": " << got[n] << " against " << expected[n];
    }
};

TEST_P(BandLimitedBufferAgainstReference, ReadsEverySampleOfTheReferenceBitForBit) {
    // Frames and reads of many lengths, some reads ending inside a kernel's span, as the
    // renderer and other callers make them.
    ASSERT_GT(steps.size(), 10u);
    BandLimitedBuffer buffer(script.rate, TIMER_CLOCK_HZ, 8192, scale);
    std::vector<float> got;
    const size_t frames[] = {480, 1, 4096, 7, 333, 2048, 49, 50};
    size_t next_step = 0, pattern = 0;
    int level = 0;
    while (got.size() < total) {
        size_t frame = std::min(frames[pattern++ % std::size(frames)], total - got.size());
        uint64_t clock = uint64_t(got.size() + frame) * TIMER_CLOCK_HZ / script.rate;
        for (; next_step < steps.size() && steps[next_step].clock <= clock; ++next_step) {
            const LevelTransition& t = steps[next_step];
            buffer.add_step(t.clock, t.level - level);
            level = t.level;
        }
        buffer.end_frame(clock);
        for (size_t part : {buffer.samples_available() / 3, buffer.samples_available()}) {
            std::vector<float> out(part);
            out.resize(buffer.read_samples(out.data(), part));
            got.insert(got.end(), out.begin(), out.end());
        }
    }
    got.resize(total);
    expect_reference(got);
}

TEST_P(BandLimitedBufferAgainstReference, StretchesWorkedOutApartAreTheReferenceBitForBit) {
    // The sound cut into stretches of many lengths (shorter and longer than a kernel, cuts
    // inside kernels and between them), each worked out on a buffer of its own and on one
    // used again, from the steps the stretch before it hands on.
    const size_t lengths[] = {1, 49, 50, 4096, 7, 20000, 333, 48, 9000};
    const size_t longest = 20000;
    BandLimitedBuffer reused(script.rate, TIMER_CLOCK_HZ, longest + BandLimitedBuffer::TAPS, scale);
    std::vector<float> got;
    SoundStretch stretch;
    size_t next_step = 0, pattern = 0;
    while (got.size() < total) {
        size_t length = lengths[pattern++ % std::size(lengths)];
        stretch.end = std::min<uint64_t>(stretch.first + length, total);
        uint64_t clock = stretch.end * TIMER_CLOCK_HZ / script.rate;
        for (; next_step < steps.size() && steps[next_step].clock <= clock; ++next_step)
            stretch.steps.push_back(steps[next_step]);
        size_t frames = stretch.end - stretch.first;
        std::vector<float> out(frames + BandLimitedBuffer::TAPS - 1);
        const float* sound;
        if (pattern % 2 == 0) {
            BandLimitedBuffer own(script.rate, TIMER_CLOCK_HZ, frames + BandLimitedBuffer::TAPS,
                                  scale);
            sound = work_out_stretch(stretch, clock, own, out.data());
        } else {
            sound = work_out_stretch(stretch, clock, reused, out.data());
        }
        got.insert(got.end(), sound, sound + frames);
        SoundStretch next;
        begin_stretch_after(stretch, reused.first_clock_reaching(stretch.end), next);
        stretch = next;
    }
    expect_reference(got);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BandLimitedBufferAgainstReference,
    ::testing::Values(SpeakerScript{48000, 34091, 0, 0, 0},    // 35 Hz: long plateaus
                      SpeakerScript{48000, 2712, 0, 0, 0},     // 440 Hz: kernels nearly touch
                      SpeakerScript{44100, 2711, 0, 0, 0},     // an odd divisor: uneven halves
                      SpeakerScript{192000, 65536, 0, 0, 0},   // the lowest tone
                      SpeakerScript{96000, 2, 0, 0, 0},        // kernels over kernels
                      SpeakerScript{22050, 34091, -1100, 10, 0},  // a sweep up to 1 kHz
                      SpeakerScript{48000, 200, 97, 3, 0},        // a sweep down, retuned often
                      SpeakerScript{48000, 2712, 0, 0, 7},        // gated off and on
                      SpeakerScript{44100, 9000, -301, 11, 13}),  // both at once
    [](const ::testing::TestParamInfo<SpeakerScript>& info) {
        const SpeakerScript& s = info.param;
        return std::to_string(s.rate) + "Hz_divisor" + std::to_string(s.divisor) +
               (s.retune_ms ? "_sweep" + std::to_string(s.retune_ms) + "ms" : "") +
               (s.gate_ms ? "_gated" + std::to_string(s.gate_ms) + "ms" : "");
    });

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

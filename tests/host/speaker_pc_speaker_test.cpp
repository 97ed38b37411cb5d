#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "audio_measure.h"
#include "pc/pc_speaker.h"
#include "pc/sound_stretch.h"
#include "speaker_ports.h"

namespace {

constexpr double TIMER_HZ = 1193180.0;

std::vector<float> render(PcSpeaker& speaker, double seconds, size_t piece = 1024) {
    std::vector<float> out(size_t(seconds * speaker.sample_rate()));
    for (size_t at = 0; at < out.size(); at += piece)
        speaker.render(out.data() + at, std::min(piece, out.size() - at));
    return out;
}

std::vector<float> tone(uint32_t rate, uint16_t divisor, double seconds, double skip = 1.0) {
    PcSpeaker speaker(rate);
    set_divisor(speaker, divisor, 0);
    gate(speaker, true, 0);
    std::vector<float> out = render(speaker, seconds);
    return std::vector<float>(out.begin() + size_t(skip * rate), out.end());
}

// A straight line through x[from .. to): the level before or after an edge.
struct Line {
    double a, b;
    double at(double n) const { return a + b * n; }
};
Line fit_line(const std::vector<float>& x, size_t from, size_t to) {
    double sn = 0, sx = 0, snn = 0, snx = 0, count = double(to - from);
    for (size_t n = from; n < to; ++n) {
        sn += double(n);
        sx += x[n];
        snn += double(n) * double(n);
        snx += double(n) * x[n];
    }
    double b = (count * snx - sn * sx) / (count * snn - sn * sn);
    return Line{(sx - b * sn) / count, b};
}

// The time (in samples) of the edge near `near`, from the area under it: between the level
// lines A before and B after, a band-limited step at p contributes (x - A) / (B - A), which sums
// over samples n0 .. n1 - 1 to n1 - 0.5 - p (the sampled sum of a band-limited signal equals
// its integral).
double edge_position(const std::vector<float>& x, double near) {
    const size_t c = size_t(near), n0 = c - 24, n1 = c + 24;
    Line before = fit_line(x, c - 44, n0), after = fit_line(x, n1, c + 44);
    double area = 0;
    for (size_t n = n0; n < n1; ++n)
        area += (x[n] - before.at(double(n))) / (after.at(double(n)) - before.at(double(n)));
    return double(n1) - 0.5 - area;
}

// Where an edge at `clock` shows in the output.
double expected_position(uint64_t clock, uint32_t rate) {
    return double(clock) * rate / TIMER_HZ + BandLimitedBuffer::delay_samples();
}

// ---- Frequency and purity ---------------------------------------------------------------------

struct ToneCase {
    uint32_t rate;
    uint16_t divisor;
};

class RenderedTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(RenderedTone, HasTheTimersExactFrequency) {
    const ToneCase c = GetParam();
    std::vector<float> x = tone(c.rate, c.divisor, 7.0);
    double exact = TIMER_HZ / c.divisor;
    double measured = measure_frequency(x.data(), x.size(), c.rate);
    EXPECT_NEAR(measured / exact - 1.0, 0.0, 10e-6) << measured << " Hz against " << exact;
}

TEST_P(RenderedTone, HasNoEnergyAwayFromItsHarmonics) {
    const ToneCase c = GetParam();
    std::vector<float> x = tone(c.rate, c.divisor, 7.0);
    EXPECT_LT(non_harmonic_db(x.data(), x.size(), c.rate, TIMER_HZ / c.divisor), -120.0);
}

TEST_P(RenderedTone, PeaksAtTheAskedPeakFromItsFirstHalfCycle) {
    const ToneCase c = GetParam();
    std::vector<float> x = tone(c.rate, c.divisor, 3.0, 0.0);
    auto peak = [&](size_t from, size_t to) {
        float p = 0;
        for (size_t n = from; n < to; ++n) p = std::max(p, std::fabs(x[n]));
        return p;
    };
    double steady = peak(c.rate, x.size());
    EXPECT_NEAR(20 * std::log10(steady / PcSpeaker::DEFAULT_PEAK), 0.0, 0.05);
    EXPECT_NEAR(20 * std::log10(peak(0, c.rate / 5) / steady), 0.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(RatesAndDivisors, RenderedTone,
                         ::testing::Values(ToneCase{48000, 34090}, ToneCase{48000, 2711},
                                           ToneCase{48000, 1821}, ToneCase{44100, 34090},
                                           ToneCase{44100, 2711}, ToneCase{44100, 1821},
                                           ToneCase{96000, 34090}, ToneCase{96000, 2711},
                                           ToneCase{96000, 1821}, ToneCase{48000, 65523},
                                           ToneCase{48000, 1820}));

TEST(RenderedToneMeasure, ANaiveSquareWaveFailsThePurityMeasure) {
    // The measure itself must see aliasing: the level sampled at each sample's time.
    const uint32_t rate = 48000;
    const double period = 1821.0 * rate / TIMER_HZ;
    std::vector<float> x(7 * rate);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = std::fmod(double(n), period) < period * 911.0 / 1821.0 ? 0.45f : -0.45f;
    double db = non_harmonic_db(x.data(), x.size(), rate, TIMER_HZ / 1821);
    EXPECT_GT(db, -25.0);
    EXPECT_LT(db, -15.0);
}

// The flat level of a square wave that peaks at `peak`, its edges' overshoot included.
double plateau(double peak = PcSpeaker::DEFAULT_PEAK) {
    return peak / (2 * BandLimitedBuffer::step_peak() - 1);
}

TEST(RenderedToneLevel, TheLowestToneKeepsItsFullFundamental) {
    // No filter: at 18.21 Hz the fundamental of the square wave is (4 / pi) times its level.
    const uint32_t rate = 48000;
    std::vector<float> x = tone(rate, 65523, 6.0);
    double f0 = TIMER_HZ / 65523;
    double amplitude = amplitude_at(x.data(), x.size(), rate, f0);
    EXPECT_NEAR(20.0 * std::log10(amplitude / (4.0 / M_PI * plateau())), 0.0, 0.01);
}

// A square wave from its first half-cycle: flat levels, symmetric about zero, digital zero
// before it starts and after it stops.
struct SquareCase {
    uint32_t rate;
    uint16_t divisor;
};

class FlatSquare : public ::testing::TestWithParam<SquareCase> {};

TEST_P(FlatSquare, HoldsEachLevelFlatSymmetricAndExactlySilentAround) {
    const SquareCase c = GetParam();
    const uint64_t start = 100000, periods = 6;
    const uint64_t stop = start + 1 + periods * c.divisor;  // at the end of a whole period
    PcSpeaker speaker(c.rate);
    set_divisor(speaker, c.divisor, 0);
    gate(speaker, true, start);
    gate(speaker, false, stop);
    std::vector<float> x = render(speaker, double(stop) / TIMER_HZ + 0.5);
    const double rate = c.rate, level = plateau();
    auto at = [&](uint64_t clock) { return double(clock) * rate / TIMER_HZ + 24.0; };

    for (size_t n = 0; n + 25 < at(start); ++n) ASSERT_EQ(x[n], 0.0f) << n;
    for (size_t n = size_t(at(stop)) + 26; n < x.size(); ++n) ASSERT_EQ(x[n], 0.0f) << n;

    // Rises at start + 1 + k * N, falls (N + 1) / 2 clocks later. A band-limited edge reaches
    // delay_samples() either side of its time and no further, so between two edges, clear of
    // both kernels, every plateau holds its level exactly, wherever it lies in the tone. Every
    // case has such samples in each half-cycle.
    const uint64_t high = (c.divisor + 1) / 2;
    const double reach = BandLimitedBuffer::delay_samples() + 1;
    for (uint64_t k = 0; k < periods; ++k) {
        uint64_t rise = start + 1 + k * c.divisor, fall = rise + high;
        for (auto [from, to, want] :
             {std::tuple{rise, fall, level}, std::tuple{fall, rise + c.divisor, -level}}) {
            size_t first = size_t(std::ceil(at(from) + reach)), end = size_t(at(to) - reach);
            ASSERT_GE(end, first + 4) << "period " << k << ": no plateau clear of the edges";
            for (size_t n = first; n < end; ++n)
                ASSERT_NEAR(x[n], want, 1e-6 * level) << "period " << k << ", sample " << n;
        }
    }
    // The mean over whole periods: 0 for an even divisor; the odd one's high half is one
    // clock longer, which leaves exactly level / N. (Summed over every sample, a band-limited
    // signal gives its level's integral; the first high half starts a clock before the count
    // is loaded, and that clock is left out.)
    double sum = 0;
    for (float v : x) sum += v;
    double whole_periods = sum - level * rate / TIMER_HZ;
    double mean = whole_periods / (double(periods) * c.divisor * rate / TIMER_HZ);
    EXPECT_NEAR(mean, c.divisor % 2 ? level / c.divisor : 0.0, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(LowAndMiddleTones, FlatSquare,
                         ::testing::Values(SquareCase{48000, 65523}, SquareCase{48000, 34090},
                                           SquareCase{96000, 2711}, SquareCase{44100, 5424},
                                           SquareCase{96000, 34091}));

TEST(RenderedToneLevel, TheSpeakerBitHeldWithTheGateClosedLeavesNoOffsetBehind) {
    // Bit 1 alone holds the line at its high level while it lasts; clearing it returns the
    // speaker to rest, and the output to exact zero.
    PcSpeaker speaker;
    set_divisor(speaker, 2711, 0);
    speaker.port_write(0x61, 0x02, 1000);
    speaker.port_write(0x61, 0x00, 600000);
    std::vector<float> x = render(speaker, 1.0);
    EXPECT_NEAR(x[12000], plateau(), 1e-6);
    for (size_t n = 24200; n < x.size(); ++n) ASSERT_EQ(x[n], 0.0f) << n;
}

// Control words set channel 2's OUT at once and start no counting: mode 3's high, mode 0's
// low. With the speaker bit set they move the speaker between +1 and -1 at any clock.
constexpr uint8_t CHANNEL2_MODE_0 = CHANNEL2_SQUARE_WAVE & ~0x0E;  // the mode bits cleared

void speaker_level(PcSpeaker& speaker, int level, uint64_t at) {
    speaker.port_write(TIMER_MODE_PORT, level > 0 ? CHANNEL2_SQUARE_WAVE : CHANNEL2_MODE_0, at);
}

// Sample `n` of a speaker whose level goes from 0 to `levels[0]` at `at[0]`, then to each
// next level at its clock; `peak` as the speaker is made with.
std::vector<float> level_path(uint32_t rate, float peak, const std::vector<uint64_t>& at,
                              const std::vector<int>& levels, size_t samples) {
    PcSpeaker speaker(rate, 4096, 0, peak);
    speaker_level(speaker, levels[0], 0);
    speaker.port_write(SYSTEM_CONTROL_PORT, SPEAKER_DATA_BIT, at[0]);
    for (size_t i = 1; i < at.size(); ++i) speaker_level(speaker, levels[i], at[i]);
    std::vector<float> x(samples);
    speaker.render(x.data(), x.size());
    return x;
}

TEST(RenderedToneLevel, NoSoundGoesBeyondFullScaleAtTheHighestPeak) {
    // The worst a level path can do to one sample: a sample sums the level's steps, each
    // weighted by the band-limited step's response at its distance. Flipping the level
    // between +1 and -1 at every turn of that response, each stretch with the sign that adds
    // its whole change, makes the sample as large as anything the speaker can play. The
    // response is measured here (one step at every clock the kernel reaches), not assumed.
    // At the highest peak allowed that sample stays inside full scale, and within a percent
    // of it.
    const float peak = float(PcSpeaker::highest_peak());
    const size_t n = 200, samples = n + 100;
    for (uint32_t rate : {44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        const double clocks_per_sample = TIMER_HZ / rate;
        const auto first =
            uint64_t((double(n) - 2 * BandLimitedBuffer::delay_samples() - 2) * clocks_per_sample);
        const auto last = uint64_t((double(n) + 2) * clocks_per_sample);
        std::vector<float> response;  // sample n after one step up at clock first + i
        for (uint64_t clock = first; clock <= last; ++clock)
            response.push_back(level_path(rate, peak, {clock}, {1}, samples)[n]);
        ASSERT_FLOAT_EQ(response.front(), response[1]) << "the step's whole reach is measured";
        ASSERT_EQ(response.back(), 0.0f) << "the step's whole reach is measured";

        // The turns of the response, and the level over each stretch between them.
        std::vector<size_t> turns = {0};
        for (size_t i = 1; i + 1 < response.size(); ++i) {
            double before = response[i] - response[turns.back()],
                   after = response[i + 1] - response[i];
            if (before * after < 0) turns.push_back(i);
        }
        turns.push_back(response.size() - 1);
        ASSERT_GT(turns.size(), 10u) << "the response ripples";
        std::vector<uint64_t> at;
        std::vector<int> levels;
        for (size_t j = 0; j + 1 < turns.size(); ++j) {
            at.push_back(first + turns[j]);
            levels.push_back(response[turns[j]] > response[turns[j + 1]] ? 1 : -1);
        }

        std::vector<float> x = level_path(rate, peak, at, levels, samples);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_LE(std::fabs(x[i]), 1.0f) << "sample " << i;
        EXPECT_GE(x[n], 0.99f) << "the worst path reaches full scale";
    }

    // Random retunes of small divisors, edges crowding the kernel: inside full scale too.
    std::mt19937_64 random(7);
    for (int round = 0; round < 40; ++round) {
        PcSpeaker speaker(48000, 4096, 0, peak);
        set_divisor(speaker, uint16_t(2 + random() % 60), 0);
        gate(speaker, true, 0);
        uint64_t clock = 0;
        for (int i = 0; i < 200; ++i) {
            clock += 10 + random() % 40;
            set_divisor(speaker, uint16_t(2 + random() % 60), clock);
        }
        for (float v : render(speaker, 0.01)) ASSERT_LE(std::fabs(v), 1.0f);
    }
}

// ---- Timing ---------------------------------------------------------------------------------

class EdgeTiming : public ::testing::TestWithParam<std::tuple<uint32_t, uint64_t>> {};

TEST_P(EdgeTiming, TheGateOpeningLandsAtItsExactSubSampleTime) {
    const auto [rate, clock] = GetParam();  // a clock inside the third of several buffers
    PcSpeaker speaker(rate);
    set_divisor(speaker, 34090, clock);
    gate(speaker, true, clock);
    std::vector<float> x = render(speaker, 1.0, rate / 10);
    double want = expected_position(clock, rate);
    EXPECT_NEAR(edge_position(x, want), want, 0.01);
}

INSTANTIATE_TEST_SUITE_P(RatesAndClocks, EdgeTiming,
                         ::testing::Combine(::testing::Values(44100u, 48000u, 96000u),
                                            ::testing::Values(250000, 250001, 250012, 250013,
                                                              250024, 262143)));

TEST(EdgeTimingHour, AfterAnHourTheEdgesStillLandAtTheirExactTimes) {
    const uint32_t rate = 44100;  // 27.0562... clocks a sample: no round ratio to hide behind
    PcSpeaker speaker(rate);
    set_divisor(speaker, 8001, 0);
    gate(speaker, true, 0);
    std::vector<float> x(10000);
    const uint64_t hour_frames = 3600ull * rate;
    for (uint64_t done = 0; done < hour_frames; done += x.size())
        speaker.render(x.data(), x.size());
    const uint64_t first = speaker.rendered_frames();
    speaker.render(x.data(), x.size());
    // Rises at 1 + k * 8001, falls 4001 clocks later.
    uint64_t k = (speaker.clock_of_frame(first + 100) - 1) / 8001 + 1;
    for (int i = 0; i < 40; ++i) {
        uint64_t edge = 1 + (k + i / 2) * 8001 + (i % 2 ? 4001 : 0);
        double want = expected_position(edge, rate) - double(first);
        EXPECT_NEAR(edge_position(x, want), want, 0.01) << "edge " << i;
    }
}

TEST(EdgeTimingRetune, ARetuneMidBufferPlaysTheNewPeriodFromTheRightSample) {
    const uint32_t rate = 48000;
    PcSpeaker speaker(rate);
    set_divisor(speaker, 8000, 0);
    gate(speaker, true, 0);
    // Halfway through a low half of the old tone: the control word sets OUT high at once, the
    // new count is loaded by the next pulse and its first high half follows.
    const uint64_t retune = 1 + 30 * 8000 + 4000 + 2000;
    set_divisor(speaker, 3001, retune);
    std::vector<float> x = render(speaker, 0.5, 4800);

    EXPECT_NEAR(edge_position(x, expected_position(retune, rate)), expected_position(retune, rate),
                0.01);
    uint64_t edge = retune + 1 + 1501;  // first fall, then halves of 1500 and 1501
    for (int k = 0; k < 20; ++k) {
        double want = expected_position(edge, rate);
        EXPECT_NEAR(edge_position(x, want), want, 0.01) << "edge " << k;
        edge += k % 2 == 0 ? 1500 : 1501;
    }
}

TEST(EdgeTimingRetune, AWriteStampedInThePastSoundsAtTheRenderedClock) {
    PcSpeaker speaker;
    std::vector<float> first(1000);
    speaker.render(first.data(), first.size());
    uint64_t now = speaker.rendered_clock();
    set_divisor(speaker, 34090, 0);
    gate(speaker, true, 0);
    std::vector<float> rest(4000);
    speaker.render(rest.data(), rest.size());
    std::vector<float> x(first);
    x.insert(x.end(), rest.begin(), rest.end());
    EXPECT_NEAR(edge_position(x, expected_position(now, 48000)), expected_position(now, 48000),
                0.01);
}

TEST(RenderPieces, TheOutputDoesNotDependOnHowItIsCutIntoBuffers) {
    auto script = [](PcSpeaker& s) {
        set_divisor(s, 2711, 17);
        gate(s, true, 17);
        set_divisor(s, 1821, 300001);
        gate(s, false, 700003);
        gate(s, true, 800009);
        s.port_write(0x42, 0x20, 900011);  // a lone low byte: the count waits for its high byte
        s.port_write(0x42, 0x01, 1000013);
    };
    std::vector<std::vector<float>> outputs;
    for (size_t piece : {size_t(1), size_t(7), size_t(480), size_t(4096), size_t(100000)}) {
        PcSpeaker speaker;
        script(speaker);
        outputs.push_back(render(speaker, 1.5, piece));
    }
    for (size_t i = 1; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], outputs[0]) << "cut " << i;
}

TEST(RenderPieces, StretchesOfItsStepsWorkedOutApartSoundAsItsRender) {
    // Writes between the renders, some of them more than a small queue holds (applied at
    // once, while no render runs), the steps sent to stretches of many lengths.
    auto play = [](PcSpeaker& s, const std::function<void(size_t)>& render_frames) {
        set_divisor(s, 2711, 17);
        gate(s, true, 17);
        render_frames(30000);
        for (uint16_t divisor = 3000; divisor < 3040; ++divisor)
            set_divisor(s, divisor, s.rendered_clock());
        render_frames(20000);
        for (uint64_t pulse = 1; pulse <= 10; ++pulse) {
            gate(s, false, s.rendered_clock() + 400 * pulse);
            gate(s, true, s.rendered_clock() + 400 * pulse + 200);
        }
        render_frames(1000);
        gate(s, false, s.rendered_clock() + 101);
        render_frames(49);
        gate(s, true, s.rendered_clock());
        render_frames(50000);
    };
    const size_t queue = 4;
    PcSpeaker whole(48000, queue);
    std::vector<float> expected;
    play(whole, [&](size_t frames) {
        std::vector<float> out(frames);
        whole.render(out.data(), frames);
        expected.insert(expected.end(), out.begin(), out.end());
    });

    PcSpeaker stepped(48000, queue);
    SoundStretch stretch;
    stepped.send_steps_to(&stretch.steps);
    BandLimitedBuffer buffer = stepped.stretch_buffer(30000);
    std::vector<float> got, out(30000 + BandLimitedBuffer::TAPS);
    const size_t lengths[] = {30000, 1, 777, 49, 12000, 5};
    size_t cut = 0;
    auto work_out = [&] {
        const float* sound =
            work_out_stretch(stretch, stepped.clock_of_frame(stretch.end), buffer, out.data());
        got.insert(got.end(), sound, sound + (stretch.end - stretch.first));
        SoundStretch done = stretch;
        begin_stretch_after(done, stepped.first_clock_reaching(done.end), stretch);
    };
    play(stepped, [&](size_t frames) {
        while (frames > 0) {
            size_t room = lengths[cut % std::size(lengths)] - size_t(stretch.end - stretch.first);
            size_t take = std::min(frames, room);
            stepped.render_steps(take);
            stretch.end += take;
            frames -= take;
            if (take == room) {
                work_out();
                ++cut;
            }
        }
    });
    work_out();
    stepped.send_steps_to(nullptr);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t n = 0; n < got.size(); ++n) ASSERT_EQ(got[n], expected[n]) << "sample " << n;
}

// ---- Ports and the queue ----------------------------------------------------------------------

TEST(Ports, Port61ReadsBackAsWrittenBeforeAnythingIsRendered) {
    PcSpeaker speaker(48000, PcSpeaker::DEFAULT_QUEUE, 0x30);
    EXPECT_EQ(speaker.port_read(0x61), 0x30);
    speaker.port_write(0x61, 0x20, 1000);
    EXPECT_EQ(speaker.port_read(0x61), 0x20);
    speaker.port_write(0x61, 0x30, 1000);
    EXPECT_EQ(speaker.port_read(0x61), 0x30);
    gate(speaker, true, 2000);
    EXPECT_EQ(speaker.port_read(0x61), 0x33);
    gate(speaker, false, 3000);
    EXPECT_EQ(speaker.port_read(0x61), 0x30);
    EXPECT_EQ(speaker.port_read(0x43), 0xFF);
}

TEST(Ports, AFullQueueLosesNoWrite) {
    PcSpeaker speaker(48000, 4);
    set_divisor(speaker, 2711, 1000);
    gate(speaker, true, 2000);
    gate(speaker, false, 3000);
    gate(speaker, true, 4000);
    set_divisor(speaker, 1821, 5000);
    std::vector<float> x = render(speaker, 3.0);
    std::vector<float> last(x.begin() + 48000, x.end());
    EXPECT_NEAR(measure_frequency(last.data(), last.size(), 48000), TIMER_HZ / 1821, 0.01);
}

TEST(Ports, OtherPortsAreIgnored) {
    PcSpeaker speaker;
    speaker.port_write(0x40, 0x12, 0);
    speaker.port_write(0x60, 0xFF, 0);
    speaker.port_write(0x62, 0xFF, 0);
    EXPECT_EQ(speaker.port_read(0x61), 0x00);
    std::vector<float> x = render(speaker, 0.5);
    for (float v : x) ASSERT_EQ(v, 0.0f);
}

TEST(Robustness, ArbitraryWritesAtArbitraryTimesStayFiniteAndInFullScale) {
    std::mt19937_64 random(20261222);
    for (uint32_t rate : {44100u, 48000u, 96000u}) {
        PcSpeaker speaker(rate, 64, 0, float(PcSpeaker::highest_peak()));
        uint64_t clock = 0;
        std::vector<float> out(4096);
        for (int round = 0; round < 400; ++round) {
            int writes = int(random() % 12);
            for (int i = 0; i < writes; ++i) {
                clock += random() % 3000;
                static const uint16_t ports[] = {0x42, 0x43, 0x61, 0x42, 0x61};
                uint16_t port = ports[random() % 5];
                uint8_t value = uint8_t(random());
                if (port == 0x43 && random() % 2) value = 0xB6;
                if (port == 0x42 && random() % 2) value = uint8_t(random() % 4);  // fast tones
                speaker.port_write(port, value, random() % 8 ? clock : clock / 2);
            }
            size_t frames = 1 + random() % out.size();
            speaker.render(out.data(), frames);
            for (size_t n = 0; n < frames; ++n) {
                ASSERT_TRUE(std::isfinite(out[n]));
                ASSERT_LE(std::fabs(out[n]), 1.0f);
            }
            clock = std::max(clock, speaker.rendered_clock());
        }
    }
}

}  // namespace

// Offline renders of the real binary: the recording's length, format and rate read back,
// the tone's frequency measured in it, a sweep split into its holds, and the text a render
// writes compared with a live run's.
#include <math.h>
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio_measure.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TIMER_HZ = 1193180.0;

double produced_hz(double requested_hz) {
    unsigned divisor = (unsigned)(119318000u / (unsigned)llround(requested_hz * 100));
    return TIMER_HZ / divisor;
}

// ---- A KeyboardMode render lasts exactly --duration ------------------------------------

struct RenderCase {
    const char* name;
    const char* extension;
    const char* bits;  // "": not asked
    int rate;
    const char* duration;
    double seconds;
    int container;  // SF_FORMAT_TYPEMASK part read back
    int encoding;   // SF_FORMAT_SUBMASK part read back
};

class KeyboardRender : public testing::TestWithParam<RenderCase> {};

TEST_P(KeyboardRender, FileHoldsExactlyTheDurationOfTone) {
    const RenderCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path(std::string("tone.") + c.extension);
    std::vector<std::string> args = {"--render", "--output=" + file,
                                     "--rate=" + std::to_string(c.rate),
                                     std::string("--duration=") + c.duration, "440"};
    if (*c.bits) args.insert(args.begin(), std::string("--bits=") + c.bits);
    SoundResult run = run_wavor({args});
    ASSERT_TRUE(run.exited) << run.errors;
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(run.output.find("Frequency requested= 440 Hz,  Frequency calculated= 440.12 Hz\n"),
              std::string::npos);

    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.format & SF_FORMAT_TYPEMASK, c.container);
    EXPECT_EQ(recording.format & SF_FORMAT_SUBMASK, c.encoding);
    EXPECT_EQ(recording.sample_rate, c.rate);
    EXPECT_EQ(recording.channels, 1);
    EXPECT_EQ(recording.samples.size(), (size_t)llround(c.seconds * c.rate));
    EXPECT_NEAR(measure_frequency(recording.samples.data(), recording.samples.size(), c.rate),
                produced_hz(440), produced_hz(440) * 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, KeyboardRender,
    testing::Values(
        RenderCase{"WavFloat48k", "wav", "32", 48000, "3", 3.0, SF_FORMAT_WAV, SF_FORMAT_FLOAT},
        RenderCase{"Wav16Default", "wav", "", 48000, "1", 1.0, SF_FORMAT_WAV, SF_FORMAT_PCM_16},
        RenderCase{"Flac44k", "flac", "", 44100, "2.5", 2.5, SF_FORMAT_FLAC, SF_FORMAT_PCM_16},
        RenderCase{"Aiff8k", "aiff", "32", 8000, "1.25", 1.25, SF_FORMAT_AIFF, SF_FORMAT_FLOAT},
        RenderCase{"Caf192k", "caf", "24", 192000, "0.5", 0.5, SF_FORMAT_CAF, SF_FORMAT_PCM_24},
        RenderCase{"Au22k", "au", "", 22050, "1", 1.0, SF_FORMAT_AU, SF_FORMAT_PCM_16},
        RenderCase{"OggVorbis", "ogg", "", 48000, "1", 1.0, SF_FORMAT_OGG, SF_FORMAT_VORBIS},
        RenderCase{"OddDurationNotOnAHundredth", "wav", "32", 48000, "0.2345", 0.2345,
                   SF_FORMAT_WAV, SF_FORMAT_FLOAT}),
    [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// ---- A sweep, split into its holds ------------------------------------------------------

struct Hold {
    double start_s, end_s;  // estimated from the crossings around the retunes
    double hz;
};

// Splits a recorded sweep into holds: a hold is a run of rising zero crossings whose spacing
// stays within 0.25 % of its first spacing. A retune restarts the square wave, which breaks
// the spacing once; the boundary is put halfway between the crossings on either side.
std::vector<Hold> split_into_holds(const std::vector<float>& samples, double rate) {
    std::vector<double> crossings = rising_crossings(samples.data(), samples.size(), 0.1);
    std::vector<std::pair<size_t, size_t>> runs;  // first and last crossing of each run
    size_t first = 0;
    double reference = 0;
    for (size_t i = 1; i < crossings.size(); ++i) {
        double gap = crossings[i] - crossings[i - 1];
        if (reference == 0) {
            reference = gap;
        } else if (fabs(gap - reference) > reference * 0.0025) {
            runs.push_back({first, i - 1});
            first = i;
            reference = 0;
        }
    }
    runs.push_back({first, crossings.size() - 1});

    std::vector<Hold> holds;
    for (size_t r = 0; r < runs.size(); ++r) {
        auto [a, b] = runs[r];
        if ((crossings[b] - crossings[a]) / rate < 0.5) continue;  // no hold is this short
        double start = r == 0 ? 0.0 : (crossings[a] + crossings[runs[r - 1].second]) / 2 / rate;
        double end = r + 1 == runs.size()
                         ? samples.size() / rate
                         : (crossings[b] + crossings[runs[r + 1].first]) / 2 / rate;
        size_t from = (size_t)crossings[a], to = (size_t)crossings[b];
        holds.push_back({start, end, measure_frequency(samples.data() + from, to - from, rate)});
    }
    return holds;
}

struct SweepCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<double> tones_hz;
};

class SweepRender : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepRender, EveryHoldHasItsFrequencyAndLength) {
    const SweepCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path("sweep.wav");
    std::vector<std::string> args = {"--render", "--output=" + file};
    args.insert(args.end(), c.words.begin(), c.words.end());
    SoundResult run = run_wavor({args});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);

    std::vector<Hold> holds = split_into_holds(recording.samples, recording.sample_rate);
    ASSERT_EQ(holds.size(), c.tones_hz.size());
    for (size_t i = 0; i < holds.size(); ++i) {
        SCOPED_TRACE("hold " + std::to_string(i));
        double expected = produced_hz(c.tones_hz[i]);
        EXPECT_NEAR(holds[i].hz, expected, expected * 0.001);
        // Each hold ends at the first clock reading more than 2 s after its start reading, on
        // a clock of hundredths: 2.01 s or 2.02 s (each boundary is found to within half a
        // period of the tone).
        double period = 1.0 / expected;
        double length = holds[i].end_s - holds[i].start_s;
        EXPECT_GE(length, 2.0 - period);
        EXPECT_LE(length, 2.02 + period);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweepRender,
    testing::Values(SweepCase{"LowUpAndDown", {"35", "38", "/C:2"}, {35, 36, 37, 38, 37, 36, 35}},
                    SweepCase{"HigherDownward", {"203", "200", "/C:1"}, {203, 202, 201, 200}}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

// ---- What a render writes on standard output ---------------------------------------------

TEST(Render, WritesTheSameTextAsALiveRun) {
    ScratchFolder folder;
    SoundResult live = run_wavor({{"--duration=0.3", "440"},
                                  {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"},
                                  START_KEYS});
    SoundResult rendered =
        run_wavor({{"--render", "--output=" + folder.path("x.wav"), "--duration=0.3", "440"}});
    ASSERT_EQ(live.exit_code, 0) << live.errors;
    ASSERT_EQ(rendered.exit_code, 0) << rendered.errors;
    EXPECT_NE(rendered.output.find("Frequency requested= 440 Hz"), std::string::npos);
    EXPECT_EQ(rendered.output, live.output);
    EXPECT_EQ(rendered.errors, "");
}

TEST(Render, SigtermEndsALongRenderWithTheFileClosedAndValid) {
    ScratchFolder folder;
    std::string file = folder.path("day.wav");
    SoundRun launch{{"--render", "--output=" + file, "--rate=8000", "--duration=86400", "440"}};
    launch.signal_number = SIGTERM;
    launch.signal_after = std::chrono::milliseconds(300);
    SoundResult run = run_wavor(launch);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.killed_by, SIGTERM);
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_GT(recording.samples.size(), 8000u);  // well into the render
    size_t from = recording.samples.size() - 8000;
    EXPECT_NEAR(measure_frequency(recording.samples.data() + from, 8000, 8000), produced_hz(440),
                produced_hz(440) * 0.001);
}

TEST(Render, SweepRunsFarFasterThanItsLength) {
    ScratchFolder folder;
    // 7 holds of 2 s; the render waits on nothing.
    SoundResult run =
        run_wavor({{"--render", "--output=" + folder.path("x.flac"), "35", "38", "/C:2"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_LT(run.seconds, 5.0);
}

}  // namespace
}  // namespace sound_e2e

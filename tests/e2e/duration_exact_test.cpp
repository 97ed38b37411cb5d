// --duration=D gives a recording of exactly D seconds of tone, to the sample, at every rate,
// live and rendered: it begins with the tone's first sample and ends at the Esc that
// --duration presses, not when the device has drained. Live without a device the run is
// still paced in real time.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TONE_440_HZ = 1193180.0 / 2711;

// The largest swing in `samples[from, from + count)`.
double swing(const std::vector<float>& samples, size_t from, size_t count) {
    auto [low, high] =
        std::minmax_element(samples.begin() + (long)from, samples.begin() + (long)(from + count));
    return *high - *low;
}

struct ExactCase {
    const char* name;
    bool live;
    int rate;
    const char* extension;
};

class ExactDuration : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactDuration, OneSecondIsExactlyRateFramesOfTone) {
    const ExactCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path(std::string("one.") + c.extension);
    SoundRun run{{"--output=" + file, "--rate=" + std::to_string(c.rate), "--duration=1", "440"}};
    if (c.live) {
        run.env = {"SDL_AUDIODRIVER=none_such"};  // no device: paced by the wall clock
        run.keys = START_KEYS;
    } else {
        run.args.insert(run.args.begin(), "--render");
    }
    SoundResult result = run_wavor(run);
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    if (c.live) {
        EXPECT_GT(result.seconds, 0.95) << "a live run sounds in real time";
    }

    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    ASSERT_EQ(recording.sample_rate, c.rate);
    ASSERT_EQ(recording.samples.size(), (size_t)c.rate);
    // Tone from the first few milliseconds to the last: no silence before or after it. (The
    // opening edge is band-limited: its kernel, 48 samples, rises from the first sample on.)
    size_t edge = (size_t)c.rate * 7 / 1000;  // 7 ms: 56 samples at 8000 Hz
    EXPECT_GT(swing(recording.samples, 0, edge), 0.5);
    EXPECT_GT(swing(recording.samples, recording.samples.size() - edge, edge), 0.5);
    EXPECT_NEAR(measure_frequency(recording.samples.data(), recording.samples.size(), c.rate),
                TONE_440_HZ, TONE_440_HZ * 0.001);
}

std::vector<ExactCase> exact_cases() {
    std::vector<ExactCase> cases;
    static const char* const names[2][4] = {
        {"Render8000", "Render44100", "Render48000", "Render96000"},
        {"Live8000", "Live44100", "Live48000", "Live96000"}};
    const int rates[] = {8000, 44100, 48000, 96000};
    for (int live = 0; live < 2; ++live) {
        for (int i = 0; i < 4; ++i) cases.push_back({names[live][i], live == 1, rates[i], "wav"});
    }
    cases.push_back({"LiveFlac22050", true, 22050, "flac"});
    cases.push_back({"LiveAiff192000", true, 192000, "aiff"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rates, ExactDuration, testing::ValuesIn(exact_cases()),
                         [](const testing::TestParamInfo<ExactCase>& info) {
                             return std::string(info.param.name);
                         });

// Through a device too (SDL's disk driver): the recording ends at the Esc, while the device
// goes on to play the closing gate and its own drain.
TEST(ExactDuration, ThroughADeviceTheRecordingEndsAtTheEsc) {
    ScratchFolder folder;
    std::string file = folder.path("one.wav");
    SoundResult result =
        run_wavor({{"--output=" + file, "--rate=44100", "--duration=0.75", "440"},
                   {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder.path("device.raw")},
                   START_KEYS});
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.samples.size(), 33075u);
    EXPECT_GT(swing(recording.samples, recording.samples.size() - 132, 132), 0.5);
}

}  // namespace
}  // namespace sound_e2e

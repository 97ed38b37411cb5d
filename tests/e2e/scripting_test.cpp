// The options for scripts: --yes answers the pages so a live tone starts without a key, and
// --quiet writes none of the program's text.
#include <math.h>

#include <string>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

// SDL's disk driver into nowhere: a device that always opens, so no notice is written.
const std::vector<std::string> DISK_DEVICE = {"SDL_AUDIODRIVER=disk",
                                              "SDL_DISKAUDIOFILE=/dev/null"};

TEST(Scripting, YesStartsALiveToneWithoutAKey) {
    ScratchFolder folder;
    std::string file = folder.path("yes.wav");
    // No keys at all: standard input is empty, so a page that waited would end the run.
    SoundResult run =
        run_wavor({{"--yes", "--duration=1", "--output=" + file, "440"}, DISK_DEVICE, ""});
    ASSERT_TRUE(run.exited) << run.errors;
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(run.output.find("Press ANY key to begin program."), std::string::npos);
    EXPECT_NE(run.output.find("Frequency requested= 440 Hz,  Frequency calculated= 440.12 Hz\n"),
              std::string::npos);
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    ASSERT_GT(recording.samples.size(), (size_t)recording.sample_rate / 2);
    EXPECT_NEAR(measure_frequency(recording.samples.data(), recording.samples.size(),
                                  recording.sample_rate),
                1193180.0 / 2711, 0.5);
}

TEST(Scripting, YesLeavesTheToneLoopKeysToTheKeyboard) {
    // After the pages the keys are the user's: q retunes, Esc ends the run before --duration.
    SoundResult run = run_wavor({{"--yes", "--duration=30", "440"}, DISK_DEVICE, "q\033"});
    ASSERT_TRUE(run.exited) << run.errors;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_LT(run.seconds, 10);
}

struct QuietCase {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* error;  // expected on standard error ("" for nothing)
};

class Quiet : public testing::TestWithParam<QuietCase> {};

TEST_P(Quiet, WritesNoneOfTheProgramsText) {
    const QuietCase& c = GetParam();
    ScratchFolder folder;
    std::vector<std::string> args = c.args;
    for (std::string& word : args) {
        if (word.starts_with("--output=")) word = "--output=" + folder.path(word.substr(9));
    }
    SoundResult run = run_wavor({args, DISK_DEVICE, ""});
    ASSERT_TRUE(run.exited) << run.errors;
    EXPECT_EQ(run.exit_code, c.exit_code) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Quiet,
    testing::Values(
        QuietCase{"Render", {"--quiet", "--render", "--output=q.wav", "35", "36", "/C:1"}, 0, ""},
        QuietCase{"YesLive", {"--quiet", "--yes", "--duration=0.2", "440"}, 0, ""},
        QuietCase{"IncrementErrorStillSaysWhy",
                  {"--quiet", "--yes", "35", "45", "/I:20"},
                  1,
                  "wavor: the step (/I:) is larger than the sweep's span\n"},
        QuietCase{"RefusedWithoutYesOrRender",
                  {"--quiet", "440"},
                  2,
                  "wavor: --quiet needs --yes or --render: the pages could not be answered "
                  "unseen\n"}),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_e2e

// The sound device as the user meets it: known before the first page (the notice that there
// is none comes once, before the title), listed by --list-devices, chosen by --device.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace sound_e2e {
namespace {

const std::string NO_DEVICE_NOTICE =
    "wavor: no sound device: Audio target 'none_such' not available; the tone is silent\n";

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(SoundDevice, NoticeComesOnceBeforeTheTitlePage) {
    auto run = e2e::WavorSession::in_terminal(
        e2e::Launch{{"--duration=0.3", "440"}, {"SDL_AUDIODRIVER=none_such"}});
    ASSERT_TRUE(run->wait_for("Program:"));
    std::string title = run->output();
    ASSERT_TRUE(e2e::pass_start_pages(*run)) << run->output();
    EXPECT_EQ(run->wait_exit(std::chrono::seconds(10)), e2e::ExitStatus::code(0));
    // In the terminal the notice's line ends "\r\n", read back as "\n".
    EXPECT_EQ(title.find(NO_DEVICE_NOTICE), 0u) << title;
    EXPECT_EQ(count_of(run->output(), "no sound device"), 1u) << run->output();
}

// Whatever ends the run, the notice was given once, at the start; a run that ends before any
// tone can sound (the usage help, the step too large) is not told.
struct EarlyEnd {
    const char* name;
    std::vector<std::string> words;
    std::string keys;
    std::string errors;
};

class DeviceNotice : public testing::TestWithParam<EarlyEnd> {};

TEST_P(DeviceNotice, GivenOnceFirstToARunThatMaySound) {
    SoundResult run = run_wavor({GetParam().words, {"SDL_AUDIODRIVER=none_such"}, GetParam().keys});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DeviceNotice,
    testing::Values(EarlyEnd{"EscAtTheTitlePage", {"440"}, "\x1b", NO_DEVICE_NOTICE},
                    EarlyEnd{"UsageHelp", {"/H"}, "\r", ""},
                    EarlyEnd{"IncrementError", {"35", "45", "/I:20"}, "\r\r\r\r", ""},
                    EarlyEnd{"Tone", {"--duration=0.2", "440"}, START_KEYS, NO_DEVICE_NOTICE}),
    [](const testing::TestParamInfo<EarlyEnd>& info) { return std::string(info.param.name); });

TEST(SoundDevice, NoNoticeWhenThereIsADevice) {
    SoundResult run =
        run_wavor({{"440"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}, "\x1b"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
}

TEST(SoundDevice, ListDevicesNamesTheDriverAndEachDevice) {
    SoundResult run = run_wavor({{"--list-devices"}, {"SDL_AUDIODRIVER=disk"}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "audio driver: disk\nSystem audio output device\n");
    EXPECT_EQ(run.errors, "");
}

TEST(SoundDevice, ListDevicesWithoutAnyDriverSaysWhy) {
    SoundResult run = run_wavor({{"--list-devices"}, {"SDL_AUDIODRIVER=none_such"}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "wavor: no sound device: Audio target 'none_such' not available\n");
}

TEST(SoundDevice, DeviceNamedIsPlayedOn) {
    ScratchFolder folder;
    std::string device = folder.path("device.raw");
    SoundResult run = run_wavor({{"--device=System audio output device", "--duration=0.5", "440"},
                                 {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device},
                                 START_KEYS});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    std::vector<float> played = read_raw_floats(device);
    played.erase(played.begin(), played.begin() + (long)leading_zeros(played));
    ASSERT_GT(played.size(), 48000u / 4);
    EXPECT_NEAR(measure_frequency(played.data(), played.size(), 48000), 1193180.0 / 2711,
                1193180.0 / 2711 * 0.001);
}

}  // namespace
}  // namespace sound_e2e

#include "process/host_options.h"
#include "pc/pc_speaker.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

struct OptionsCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    HostOptions::Action action;
    std::vector<std::string> words;
    std::string error;
};

class HostOptionParsing : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(HostOptionParsing, SeparatesHostOptionsFromProgramWords) {
    std::vector<const char*> argv = {"wavor"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    HostOptions options = parse_host_options((int)argv.size(), argv.data());
    EXPECT_EQ(options.action, GetParam().action);
    if (options.action == HostOptions::Run) {
        EXPECT_EQ(std::vector<std::string>(options.words.begin(), options.words.end()),
                  GetParam().words);
    }
    EXPECT_EQ(options.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostOptionParsing,
    ::testing::Values(
        OptionsCase{"NoWords", {}, HostOptions::Run, {}, ""},
        // DOS words pass unchanged and in order, a single dash and a negative number too.
        OptionsCase{"ProgramWordsUnchanged",
                    {"35", "/S:5", "-5", "/h", "-x", "\"a b\""},
                    HostOptions::Run,
                    {"35", "/S:5", "-5", "/h", "-x", "\"a b\""},
                    ""},
        OptionsCase{"Help", {"440", "--help"}, HostOptions::ShowHelp, {}, ""},
        OptionsCase{"ShortHelp", {"-h"}, HostOptions::ShowHelp, {}, ""},
        OptionsCase{"Version", {"--version", "440"}, HostOptions::ShowVersion, {}, ""},
        OptionsCase{"Unknown",
                    {"440", "--x", "--help"},
                    HostOptions::Refuse,
                    {},
                    "unknown option '--x' (try 'wavor --help')"},
        OptionsCase{"UnknownWithValue",
                    {"--speed=9"},
                    HostOptions::Refuse,
                    {},
                    "unknown option '--speed=9' (try 'wavor --help')"},
        OptionsCase{"FlagGivenAValue",
                    {"--help=yes"},
                    HostOptions::Refuse,
                    {},
                    "option '--help' takes no value"},
        OptionsCase{"DoubleDashEndsHostOptions",
                    {"--", "--help", "440"},
                    HostOptions::Run,
                    {"--help", "440"},
                    ""},
        OptionsCase{
            "DoubleDashAfterWords", {"440", "--", "--"}, HostOptions::Run, {"440", "--"}, ""},
        OptionsCase{"ListDevices", {"440", "--list-devices"}, HostOptions::ListDevices, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The device options' values as the sound takes them.
struct DeviceCase {
    const char* name;
    std::vector<const char*> args;
    std::string device;
    uint32_t latency_ms;
    uint32_t period_frames;
};

class DeviceOptionValues : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceOptionValues, ReachTheSoundOptions) {
    std::vector<const char*> argv = {"wavor"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    HostOptions options = parse_host_options((int)argv.size(), argv.data());
    ASSERT_EQ(options.action, HostOptions::Run) << options.error;
    EXPECT_EQ(options.sound.device, GetParam().device);
    EXPECT_EQ(options.sound.latency_ms, GetParam().latency_ms);
    EXPECT_EQ(options.sound.period_frames(), GetParam().period_frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceOptionValues,
    ::testing::Values(DeviceCase{"Defaults", {"440"}, "", 20, 320},
                      DeviceCase{
                          "Named", {"--device=Built-in Audio", "440"}, "Built-in Audio", 20, 320},
                      DeviceCase{"NamedApart", {"--device", "USB", "440"}, "USB", 20, 320},
                      DeviceCase{"Lowest", {"--latency=2"}, "", 2, 32},
                      DeviceCase{"Highest", {"--latency=200"}, "", 200, 3200},
                      DeviceCase{"AtAnotherRate", {"--latency=5", "--rate=8000"}, "", 5, 13}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(HostOptionHelp, NamesTheHighestVolumeThatCannotClip) {
    char highest[32];
    snprintf(highest, sizeof highest, "at most %.2f,",
             floor(20.0 * log10(PcSpeaker::highest_peak()) * 100.0) / 100.0);
    EXPECT_NE(std::string(HOST_USAGE).find(highest), std::string::npos) << highest;
}

}  // namespace

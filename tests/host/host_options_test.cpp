/*
 * Runs command lines through parse_host_options and compares what comes back: the action, the
 * words left for the program, the sound options, the run settings or the refusal text. Each table
 * row holds the words and the results expected of them; one helper puts the program name in front
 * and parses, and the test bodies compare. Refusal texts are compared whole, so a new wording in
 * the parser needs the same change in the tables. The last test instead holds a figure in the help
 * text against the speaker code's own peak.
 */
#include "process/host_options.h"
#include "pc/pc_speaker.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

// The options for these words after the program's name.
HostOptions parse(const std::vector<const char*>& args) {
    // The program name takes the first place, as in main. No null pointer follows the last word,
    // so the count is the only bound on reading this array.
    std::vector<const char*> argv = {"wavor"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointer array is gone once this returns, while the strings are literals in the tables
    // and live on. The options may therefore keep pointers to the characters, but not to the
    // array.
    return parse_host_options((int)argv.size(), argv.data());
}

struct OptionsCase {
    const char* name;
    std::vector<const char*> args;  // without the program name
    HostOptions::Action action;
    // Compared only when the action is Run; rows with another action leave it empty.
    std::vector<std::string> words;
    // Compared for every action, so an empty string demands that no message is left, after help or
    // version too.
    std::string error;
};

class HostOptionParsing : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(HostOptionParsing, SeparatesHostOptionsFromProgramWords) {
    HostOptions options = parse(GetParam().args);
    EXPECT_EQ(options.action, GetParam().action);
    if (options.action == HostOptions::Run) {
        // Building strings makes this a comparison of characters, whatever element type the
        // options keep their words in.
        EXPECT_EQ(std::vector<std::string>(options.words.begin(), options.words.end()),
                  GetParam().words);
    }
    EXPECT_EQ(options.error, GetParam().error);
}

// Help is found after a word ('440 --help'), but an unknown option ahead of it wins: '--x --help'
// is refused. An unknown option is quoted with its value, '--speed=9', while a flag given a value
// is named without it. Only the first '--' is taken away: '440 -- --' leaves '440' and '--', and a
// '--help' after it is an ordinary word.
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
    // In milliseconds, 20 when no --latency is given.
    uint32_t latency_ms;
    // Not an option of its own: it follows from the latency and the rate, so a row that changes
    // either needs a new figure here.
    uint32_t period_frames;
};

class DeviceOptionValues : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceOptionValues, ReachTheSoundOptions) {
    HostOptions options = parse(GetParam().args);
    // Stops the case here and prints the parser's message, since a refused line has no device
    // values worth comparing.
    ASSERT_EQ(options.action, HostOptions::Run) << options.error;
    EXPECT_EQ(options.sound.device, GetParam().device);
    EXPECT_EQ(options.sound.latency_ms, GetParam().latency_ms);
    EXPECT_EQ(options.sound.period_frames(), GetParam().period_frames);
}

// The period is a third of the latency in frames, rounded down. At 48000 Hz, 20 ms is 960 frames
// and gives 320, and 2 ms is 96 and gives 32. At 8000 Hz, 5 ms is 40 frames and gives 13. The
// device name may be joined with '=' or be the next word, and keeps its spaces.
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

// Tones and sweeps given to the hundredth: the settings the run follows, and the options named
// in the recording's title.
struct ToneOptionCase {
    const char* name;
    std::vector<const char*> args;
    // Frequencies, step and hold are in hundredths: 18.21 Hz is 1821 and a hold of 0.01 s is 1.
    RunSettings settings;
    bool help;
    // Expected in the order given and always in the joined form, even where the value was a
    // separate word.
    std::vector<std::string> shaping;
};

class ToneOptionSettings : public ::testing::TestWithParam<ToneOptionCase> {};

TEST_P(ToneOptionSettings, BecomeTheRunsSettings) {
    const ToneOptionCase& c = GetParam();
    HostOptions options = parse(c.args);
    ASSERT_EQ(options.action, HostOptions::Run) << options.error;
    const RunSettings& s = options.command.settings;
    EXPECT_EQ(options.command.help, c.help);
    EXPECT_EQ(s.mode, c.settings.mode);
    EXPECT_EQ(s.start, c.settings.start);
    EXPECT_EQ(s.up, c.settings.up);
    EXPECT_EQ(s.exact, c.settings.exact);
    // A keyboard-controlled tone is compared by mode, start, direction and exactness alone. The
    // range, step, hold and count written in those rows are not checked, so they prove nothing
    // about the parser.
    if (s.mode == AutomaticMode) {
        EXPECT_EQ(s.begin, c.settings.begin);
        EXPECT_EQ(s.ending, c.settings.ending);
        EXPECT_EQ(s.inc, c.settings.inc);
        EXPECT_EQ(s.hold, c.settings.hold);
        EXPECT_EQ(s.cnt, c.settings.cnt);
    }
    EXPECT_EQ(options.sound_shaping, c.shaping);
}

// In SweepDown, '30:18.5:.25' is stored with the low end first, 1850 and 3000, with up false and
// start 3000; the step .25 becomes 25. In LaterReplaces the title list drops '--tone=20' and puts
// '--tone=25.5' where the later option stood, after the rate. '--yes' and '--output' stay out of
// that list. The plain word '20.5' gives 3500 with exact false, where a tone option would keep its
// hundredths.
INSTANTIATE_TEST_SUITE_P(
    Table, ToneOptionSettings,
    ::testing::Values(
        ToneOptionCase{"Tone",
                       {"--tone=18.21"},
                       {1821, 1821, 100, 200, 10, KeyboardMode, true, 1821, true},
                       false,
                       {"--tone=18.21"}},
        ToneOptionCase{"ToneApart",
                       {"--tone", "655.35", "--yes"},
                       {65535, 65535, 100, 200, 10, KeyboardMode, true, 65535, true},
                       false,
                       {"--tone=655.35"}},
        ToneOptionCase{"SweepDefaults",
                       {"--sweep=18.5:30"},
                       {1850, 3000, 100, 200, 10, AutomaticMode, true, 1850, true},
                       false,
                       {"--sweep=18.5:30"}},
        // High to low starts at the high end going down, as the words do.
        ToneOptionCase{"SweepDown",
                       {"--count=3", "--sweep", "30:18.5:.25", "--hold=0.01", "--volume=-10"},
                       {1850, 3000, 25, 1, 3, AutomaticMode, false, 3000, true},
                       false,
                       {"--count=3", "--sweep=30:18.5:.25", "--hold=0.01", "--volume=-10"}},
        ToneOptionCase{"LongestHold",
                       {"--sweep=20:21:1", "--hold=327.67", "--count=1000"},
                       {2000, 2100, 100, 32767, 1000, AutomaticMode, true, 2000, true},
                       false,
                       {"--sweep=20:21:1", "--hold=327.67", "--count=1000"}},
        // A later value replaces the earlier, in the title too.
        ToneOptionCase{"LaterReplaces",
                       {"--tone=20", "--rate=44100", "--tone=25.5"},
                       {2550, 2550, 100, 200, 10, KeyboardMode, true, 2550, true},
                       false,
                       {"--rate=44100", "--tone=25.5"}},
        ToneOptionCase{"HelpBesideTone",
                       {"--tone=20", "/Help"},
                       {2000, 2000, 100, 200, 10, KeyboardMode, true, 2000, true},
                       true,
                       {"--tone=20"}},
        // The DOS words keep their own rules and form.
        ToneOptionCase{"Words",
                       {"20.5", "--duration=3", "--bits=24", "--output=x.wav"},
                       {3500, 3500, 100, 200, 10, KeyboardMode, true, 3500, false},
                       false,
                       {"--duration=3", "--bits=24"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<const char*> args;
    std::string error;
};

class ToneOptionRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ToneOptionRefusals, SayWhatIsAllowed) {
    HostOptions options = parse(GetParam().args);
    EXPECT_EQ(options.action, HostOptions::Refuse);
    // The whole text must match, so each row also fixes which part of the value is quoted back.
    EXPECT_EQ(options.error, GetParam().error);
}

// Ends inside an open quote: each row adds the refused value and the closing quote.
const std::string TONE_NEEDS =
    "option '--tone' needs a frequency from 18.21 to 655.35 Hz, to the "
    "hundredth, not '";
// Used when an end is missing or out of range; the whole value is then quoted, not just the bad
// end.
const std::string SWEEP_NEEDS =
    "option '--sweep' needs FROM:TO or FROM:TO:STEP, each frequency "
    "from 18.21 to 655.35 Hz, to the hundredth, not '";

// The limits are tried one hundredth outside: 18.2 is 1820, just below 1821, and 327.68 s is
// 32768, just above 32767. The span is the distance between the ends in either direction, so
// '30:20:0' speaks of 10 Hz. Everything after the second colon counts as the step, which is why
// '20:30:1:2' quotes '1:2'. With no step given, 1 Hz applies, and '20:20.5' fails because its span
// is only 0.5 Hz. '20:20.00' is refused since the ends are compared as values, not as text.
INSTANTIATE_TEST_SUITE_P(
    Table, ToneOptionRefusals,
    ::testing::Values(
        RefusalCase{"ToneTooLow", {"--tone=18.2"}, TONE_NEEDS + "18.2'"},
        RefusalCase{"ToneTooHigh", {"--tone=700"}, TONE_NEEDS + "700'"},
        RefusalCase{"ThreeDecimals", {"--tone=20.001"}, TONE_NEEDS + "20.001'"},
        RefusalCase{"NotANumber", {"--tone=2e1"}, TONE_NEEDS + "2e1'"},
        RefusalCase{"Signed", {"--tone=+20"}, TONE_NEEDS + "+20'"},
        RefusalCase{"PointAlone", {"--tone=20."}, TONE_NEEDS + "20.'"},
        RefusalCase{"Empty", {"--tone="}, TONE_NEEDS + "'"},
        RefusalCase{"StepZero",
                    {"--sweep=30:20:0"},
                    "option '--sweep' needs a STEP from 0.01 Hz up to the span of 10 Hz, to the "
                    "hundredth, not '0'"},
        RefusalCase{"StepLargerThanSpan",
                    {"--sweep=20:21:5"},
                    "option '--sweep' needs a STEP from 0.01 Hz up to the span of 1 Hz, to the "
                    "hundredth, not '5'"},
        RefusalCase{"DefaultStepLargerThanSpan",
                    {"--sweep=20:20.5"},
                    "option '--sweep' has a span of 0.5 Hz, less than its step of 1 Hz: give a "
                    "STEP up to the span"},
        RefusalCase{"OneEnd", {"--sweep=20"}, SWEEP_NEEDS + "20'"},
        RefusalCase{"EndOutOfRange", {"--sweep=18:30"}, SWEEP_NEEDS + "18:30'"},
        RefusalCase{"FourParts",
                    {"--sweep=20:30:1:2"},
                    "option '--sweep' needs a STEP from 0.01 Hz up to the span of 10 Hz, to the "
                    "hundredth, not '1:2'"},
        RefusalCase{"SameEnds",
                    {"--sweep=20:20.00"},
                    "option '--sweep' needs two different frequencies, not '20:20.00'"},
        RefusalCase{"HoldZero",
                    {"--sweep=20:30", "--hold=0"},
                    "option '--hold' needs seconds from 0.01 to 327.67, to the hundredth, not '0'"},
        RefusalCase{"HoldTooLong",
                    {"--sweep=20:30", "--hold=327.68"},
                    "option '--hold' needs seconds from 0.01 to 327.67, to the hundredth, not "
                    "'327.68'"},
        RefusalCase{"CountZero",
                    {"--sweep=20:30", "--count=0"},
                    "option '--count' needs the number of ends a sweep reaches, from 1 to 1000, "
                    "not '0'"},
        RefusalCase{"WordsBesideTone",
                    {"--tone=20", "440"},
                    "--tone cannot be mixed with the program's own words ('440'): only /H can "
                    "stand beside it"},
        RefusalCase{"SwitchBesideSweep",
                    {"/S:3", "--sweep=20:30"},
                    "--sweep cannot be mixed with the program's own words ('/S:3'): only /H can "
                    "stand beside it"},
        RefusalCase{"ToneAndSweep",
                    {"--tone=20", "--sweep=20:30"},
                    "--tone and --sweep cannot go together: give one"},
        RefusalCase{"HoldWithoutSweep",
                    {"--hold=3", "35", "45"},
                    "--hold needs --sweep=FROM:TO[:STEP]: it shapes a sweep"},
        RefusalCase{"CountWithTone",
                    {"--tone=20", "--count=3"},
                    "--count needs --sweep, not --tone: a tone is held until Esc"},
        RefusalCase{"RenderOfATone",
                    {"--render", "--output=x.wav", "--tone=20"},
                    "--render of a keyboard-controlled tone never ends: give --duration=SECONDS"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Fails when the peak changes until HOST_USAGE shows the new figure.
TEST(HostOptionHelp, NamesTheHighestVolumeThatCannotClip) {
    // The comma belongs to the searched text: without it, a figure with further digits in the help
    // would match as well.
    char highest[32];
    snprintf(highest, sizeof highest, "at most %.2f,",
             floor(20.0 * log10(PcSpeaker::highest_peak()) * 100.0) / 100.0);
    // The decibel figure is rounded down, never to the nearest, so the printed limit cannot lie
    // above the real one. A peak of 0.5 would be -6.0206 dB and print as -6.03, where -6.02 would
    // already be too loud.
    EXPECT_NE(std::string(HOST_USAGE).find(highest), std::string::npos) << highest;
}

}  // namespace

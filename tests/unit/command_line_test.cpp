/*
 * Checks how the words of a command line become a run's settings, from the number in a single word
 * up to the exit code of run_program. The table suites convert or parse a line and compare the
 * result with the expected values. The RunProgram tests script the platform, run the whole program
 * and then read back its output, port accesses and unread keys. That platform is shared by the
 * whole test binary, so the fixtures that read it reset it first. Frequencies and steps are held
 * in hundredths of a hertz: "35" becomes 3500.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_run.h"
#include "run/run_program.h"
#include "test_platform.h"

using test_platform::PortAccess;

namespace {

// ---- Text to number -------------------------------------------------------------------------

struct ConversionCase {
    const char* text;
    int32_t long_value;
    // The low 16 bits of long_value read as signed: 40000 - 65536 gives -25536, and 70000 - 65536
    // gives 4464.
    int16_t short_value;
};

// GoogleTest calls this to show the parameter. PrintToString adds quotes and escapes, so the tabs
// and newlines of the table stay visible.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, LongAndShort) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(convert_long(c.text), c.long_value);
    EXPECT_EQ(convert_short(c.text), c.short_value);
}

// One sign at most is taken, then digits up to the first other character; with no digit the result
// is 0. Larger values wrap: 4294967297 is 2^32 + 1 and gives 1, and 99999999999 leaves 1215752191
// after 23 times 2^32 is taken off.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    testing::Values(
        ConversionCase{"35", 35, 35}, ConversionCase{"0", 0, 0}, ConversionCase{"   35", 35, 35},
        ConversionCase{"\t\t35", 35, 35}, ConversionCase{" \t 35", 35, 35},
        ConversionCase{"\n35", 0, 0},  // only blanks and tabs are skipped
        ConversionCase{"\v35", 0, 0}, ConversionCase{"+35", 35, 35},
        ConversionCase{"-35", -35, -35}, ConversionCase{"+-3", 0, 0}, ConversionCase{"- 3", 0, 0},
        ConversionCase{"-", 0, 0}, ConversionCase{"35.5", 35, 35}, ConversionCase{"35abc", 35, 35},
        ConversionCase{"abc", 0, 0}, ConversionCase{"", 0, 0},
        ConversionCase{"40000", 40000, -25536}, ConversionCase{"70000", 70000, 4464},
        ConversionCase{"-40000", -40000, 25536}, ConversionCase{"65536", 65536, 0},
        // 32-bit wrap-around, no overflow check
        ConversionCase{"2147483648", INT32_MIN, 0}, ConversionCase{"4294967295", -1, -1},
        ConversionCase{"4294967296", 0, 0}, ConversionCase{"4294967297", 1, 1},
        ConversionCase{"99999999999", 1215752191, -6145}));

// ---- Help switch ----------------------------------------------------------------------------

struct HelpCase {
    const char* line;
    bool help;
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class HelpSwitch : public testing::TestWithParam<HelpCase> {};

// Only the start of a word is looked at, so "/Hello" and "/hz" ask for help while "x/H" does not.
// The word may stand anywhere, even before the frequencies.
TEST_P(HelpSwitch, FirstTwoCharactersOfAnyWord) {
    Words words(GetParam().line);
    EXPECT_EQ(has_help_switch(words.count(), words.data()), GetParam().help) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Table, HelpSwitch,
                         testing::Values(HelpCase{"/H", true}, HelpCase{"/h", true},
                                         HelpCase{"/Hello", true}, HelpCase{"/hz", true},
                                         HelpCase{"35 45 /h", true}, HelpCase{"/S:5 /H 35", true},
                                         HelpCase{"", false}, HelpCase{"35 45", false},
                                         HelpCase{"H", false}, HelpCase{"-h", false},
                                         HelpCase{"/", false}, HelpCase{"x/H", false},
                                         HelpCase{"35 45 /S:3 /C:2", false}));

// ---- Settings -------------------------------------------------------------------------------

// What the settings must be; every field not named keeps its default.
struct Expected {
    // begin is the lower limit and ending the upper one, in whichever order they were typed.
    uint32_t begin = 3500;
    uint32_t ending = 65500;
    uint32_t inc = 100;
    // A hundred times the /S number: "/S:5" gives 500.
    int16_t hold = 200;
    int16_t cnt = 10;
    // An empty line keeps this mode although begin and ending differ, so the mode cannot be told
    // from the two limits alone.
    ToneMode mode = KeyboardMode;
    // False when the first frequency typed is the higher one.
    bool up = true;
    // Where the tone begins: begin when going up, ending when going down. The highest frequency,
    // 65500, still fits in 16 bits.
    uint16_t start = 3500;
};

struct SettingsCase {
    const char* line;
    Expected expected;
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class Settings : public testing::TestWithParam<SettingsCase> {};

// Each field has its own check, so a failure names the setting that is wrong. The increment is not
// checked against the span here; check_increment does that.
TEST_P(Settings, FromTheWords) {
    const Expected& e = GetParam().expected;
    RunSettings s = parse(GetParam().line);
    EXPECT_EQ(s.begin, e.begin);
    EXPECT_EQ(s.ending, e.ending);
    EXPECT_EQ(s.inc, e.inc);
    EXPECT_EQ(s.hold, e.hold);
    EXPECT_EQ(s.cnt, e.cnt);
    EXPECT_EQ(s.mode, e.mode);
    EXPECT_EQ(s.up, e.up);
    EXPECT_EQ(s.start, e.start);
}

const Expected KEYS_35 = {.begin = 3500, .ending = 3500};
// start must be named here, since its default is the low end, 3500.
const Expected KEYS_655 = {.begin = 65500, .ending = 65500, .start = 65500};
const Expected SWEEP_35_655 = {.begin = 3500, .ending = 65500, .mode = AutomaticMode};

// Takes the values as they are stored, not as typed: "/I:7" is passed as 700, while the count is
// passed unchanged. All three are plain integers, so swapped arguments would still compile.
Expected sweep_35_655_with(int16_t hold, uint32_t inc, int16_t cnt) {
    Expected e = SWEEP_35_655;
    e.hold = hold;
    e.inc = inc;
    e.cnt = cnt;
    return e;
}

// Each frequency is brought into 35 to 655 before the two are compared. "10 20" therefore becomes
// 35 and 35, which is one frequency and so KeyboardMode. In "100 /C:5" the second word reads as 0
// and becomes 35: the run sweeps down from 100 to 35, and the count stays at 10 because the word
// was used as a frequency.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, Settings,
    testing::Values(
        SettingsCase{"", {}},
        SettingsCase{"440", {.begin = 44000, .ending = 44000, .start = 44000}},
        SettingsCase{"10", KEYS_35}, SettingsCase{"1000", KEYS_655},
        SettingsCase{"-5", KEYS_655},  // negative is huge unsigned
        SettingsCase{"abc", KEYS_35}, SettingsCase{"35", KEYS_35}, SettingsCase{"655", KEYS_655},
        SettingsCase{"10 20", KEYS_35}, SettingsCase{"700 800", KEYS_655},
        SettingsCase{"35 35 /S:9", {.begin = 3500, .ending = 3500, .hold = 900}},
        SettingsCase{"35 45", {.begin = 3500, .ending = 4500, .mode = AutomaticMode}},
        SettingsCase{
            "45 35",
            {.begin = 3500, .ending = 4500, .mode = AutomaticMode, .up = false, .start = 4500}},
        SettingsCase{
            "655 35",
            {.begin = 3500, .ending = 65500, .mode = AutomaticMode, .up = false, .start = 65500}},
        SettingsCase{"35.9 45.9", {.begin = 3500, .ending = 4500, .mode = AutomaticMode}},
        // Options before the frequencies are frequency words that read as 0.
        SettingsCase{"/S:5 35", KEYS_35},
        SettingsCase{
            "100 /C:5",
            {.begin = 3500, .ending = 10000, .mode = AutomaticMode, .up = false, .start = 10000}}));

// Out-of-range values go to the nearest limit after conversion. /S runs from 2 to 300: 40000 turns
// into -25536 and ends at 2, while 70000 turns into 4464 and ends at 300. /I runs from 1 to 100,
// but a negative number counts as too large, so -3 gives 100. /C has only an upper limit, 1000: 0
// and negative counts pass unchanged. A word that does not start with a number reads as 0 and is
// then limited in the same way.
INSTANTIATE_TEST_SUITE_P(
    Options, Settings,
    testing::Values(SettingsCase{"35 655 /S:1", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /S:2", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /S:150", sweep_35_655_with(15000, 100, 10)},
                    SettingsCase{"35 655 /S:300", sweep_35_655_with(30000, 100, 10)},
                    SettingsCase{"35 655 /S:999", sweep_35_655_with(30000, 100, 10)},
                    SettingsCase{"35 655 /S:x", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /S:", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /S:-7", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /S:40000", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /S:70000", sweep_35_655_with(30000, 100, 10)},
                    SettingsCase{"35 655 /I:0", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /I:7", sweep_35_655_with(200, 700, 10)},
                    SettingsCase{"35 655 /I:100", sweep_35_655_with(200, 10000, 10)},
                    SettingsCase{"35 655 /I:101", sweep_35_655_with(200, 10000, 10)},
                    SettingsCase{"35 655 /I:500", sweep_35_655_with(200, 10000, 10)},
                    SettingsCase{"35 655 /I:-3", sweep_35_655_with(200, 10000, 10)},
                    SettingsCase{"35 655 /I:x", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /C:5000", sweep_35_655_with(200, 100, 1000)},
                    SettingsCase{"35 655 /C:1000", sweep_35_655_with(200, 100, 1000)},
                    SettingsCase{"35 655 /C:70000", sweep_35_655_with(200, 100, 1000)},
                    SettingsCase{"35 655 /C:0", sweep_35_655_with(200, 100, 0)},
                    SettingsCase{"35 655 /C:-4", sweep_35_655_with(200, 100, -4)},
                    SettingsCase{"35 655 /C:40000", sweep_35_655_with(200, 100, -25536)},
                    SettingsCase{"35 655 /s:5 /i:5 /c:5", sweep_35_655_with(500, 500, 5)},
                    SettingsCase{"35 655 /C:3 /S:4 /I:6", sweep_35_655_with(400, 600, 3)},
                    // A later occurrence overrides an earlier one, whatever its case.
                    SettingsCase{"35 655 /S:5 /s:7", sweep_35_655_with(700, 100, 10)},
                    SettingsCase{"35 655 /C:3 /c:4 /C:-2", sweep_35_655_with(200, 100, -2)},
                    // Not options: ignored.
                    SettingsCase{"35 655 /S3 /SEC:3 /X:3 S:3", sweep_35_655_with(200, 100, 10)},
                    SettingsCase{"35 655 /i5 /Ic:5 /c=5", sweep_35_655_with(200, 100, 10)}));

// ---- The increment check and the start of run_program ----------------------------------------

class RunProgram : public testing::Test {
protected:
    void SetUp() override {
        test_platform::reset();
        // Must follow reset(), which puts 30h back. The two low bits are set here, so closing the
        // gate shows as a change from 33h to 30h.
        test_platform::set_port_61(0x33);  // left sounding by an earlier program
    }
    // Returns once the run has ended, so keys and a refused break must be scripted before the
    // call.
    int16_t run(const std::string& line) {
        Words words(line);
        return run_program(words.count(), words.data());
    }
    // Only the gate closing at the start: no tone loaded, no gate opened.
    void expect_only_the_gate_closed() {
        // The port is read first so that the write clears only the two low bits and keeps the
        // rest: 33h becomes 30h. The whole log is compared, so one further access of any port
        // fails the check.
        std::vector<PortAccess> expected = {{false, 0x61, 0x33}, {true, 0x61, 0x30}};
        EXPECT_EQ(test_platform::port_log(), expected);
        // Both accesses came while the output was still empty.
        EXPECT_EQ(test_platform::port_output_positions(), (std::vector<size_t>{0, 0}));
        // No key was even tested for, and none was asked for beyond the script.
        EXPECT_EQ(test_platform::key_tests(), 0);
        EXPECT_FALSE(test_platform::keys_ran_out());
    }
};

struct IncrementCase {
    const char* line;
    // The whole output, not a part of it: text before or after the message fails the test.
    const char* message;
};

void PrintTo(const IncrementCase& c, std::ostream* out) { *out << c.line; }

// Built on WithParamInterface because TestWithParam would bring in testing::Test a second time
// beside the one RunProgram already has.
class IncrementError : public RunProgram, public testing::WithParamInterface<IncrementCase> {};

TEST_P(IncrementError, FourOutputsThenExitCodeOne) {
    test_platform::type_keys("yyy");  // nothing may read them
    EXPECT_EQ(run(GetParam().line), 1);
    EXPECT_EQ(test_platform::output(), GetParam().message);
    expect_only_the_gate_closed();
    // All three keys typed above are still there, so the run ended without stopping at a page.
    EXPECT_EQ(test_platform::keys_left(), 3u);
}

// The message names the values after limiting, in whole hertz: "/I:500" is reported as 100. A line
// is refused when the step is larger than the span, as 20 is over the 10 between 35 and 45.
INSTANTIATE_TEST_SUITE_P(
    Table, IncrementError,
    testing::Values(IncrementCase{"35 45 /I:20",
                                  "\n\nThe increment of 20 Hertz is TOO large for the range of\n"
                                  "35 Hertz through 45 Hertz. The difference is only 10 Hertz.\n"
                                  "Try another increment please.\n"},
                    IncrementCase{"40 35 /I:10",  // the range named in ascending order
                                  "\n\nThe increment of 10 Hertz is TOO large for the range of\n"
                                  "35 Hertz through 40 Hertz. The difference is only 5 Hertz.\n"
                                  "Try another increment please.\n"},
                    IncrementCase{"35 45 /I:500",
                                  "\n\nThe increment of 100 Hertz is TOO large for the range of\n"
                                  "35 Hertz through 45 Hertz. The difference is only 10 Hertz.\n"
                                  "Try another increment please.\n"}));

// The same line without "/h" is refused with exit code 1 in the table above, so exit code 0 and
// the absent message show that help was found first.
TEST_F(RunProgram, HelpSwitchIsSoughtBeforeTheIncrementCheck) {
    test_platform::type_keys("\x1b");
    EXPECT_EQ(run("35 45 /I:20 /h"), 0);
    EXPECT_EQ(test_platform::output().find("TOO large"), std::string::npos);
}

class IncrementAccepted : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { test_platform::reset(); }
};

// check_increment is called directly, with no run around it; accepting must be silent as well as
// true.
TEST_P(IncrementAccepted, NothingPrinted) {
    EXPECT_TRUE(check_increment(parse(GetParam())));
    EXPECT_EQ(test_platform::output(), "");
}

// "35 36 /I:1" is the edge: step and span are both 100 hundredths. "10 20 /I:50" has no span left
// once both ends are raised to 35, yet it passes because that makes it KeyboardMode.
INSTANTIATE_TEST_SUITE_P(Table, IncrementAccepted,
                         testing::Values("35 36 /I:1",  // span equal to the step
                                         "35 45 /I:10", "35 135 /I:100", "45 35", "35 45",
                                         // KeyboardMode is never checked
                                         "35 35 /I:100", "10 20 /I:50", "440"));

// The gate is already closed when the break is refused, and the run then stops without testing for
// the typed key. The exit code is 0 even so, unlike the 1 of a refused increment.
TEST_F(RunProgram, BreakRefusedEndsTheRunWithItsMessageAndExitCodeZero) {
    test_platform::refuse_break(true);
    test_platform::type_keys("y");
    EXPECT_EQ(run("35 45"), 0);
    EXPECT_EQ(test_platform::output(), "Could NOT SET ignore CTL-C.\n");
    expect_only_the_gate_closed();
}

// The line breaks two further rules at once, so the single message fixes the order: break first,
// then help, then increment.
TEST_F(RunProgram, BreakRefusedWinsOverTheHelpSwitchAndTheIncrementError) {
    test_platform::refuse_break(true);
    EXPECT_EQ(run("35 45 /I:20 /H"), 0);
    EXPECT_EQ(test_platform::output(), "Could NOT SET ignore CTL-C.\n");
    expect_only_the_gate_closed();
}

TEST_F(RunProgram, ClosesTheGateBeforeAnythingElse) {
    // A run that goes through the pages and the tone: its first port accesses are still the
    // gate closing, made before any text is written.
    test_platform::type_keys("\x1b");
    // One Esc is typed; if the run asks for more keys, the platform gives it Esc again, so it
    // cannot hang here.
    EXPECT_EQ(run("440"), 0);
    // An ASSERT, because the lines below index the log and would read past its end if it were
    // shorter. The log also holds the tone's accesses, so only its first two entries are compared.
    ASSERT_GE(test_platform::port_log().size(), 2u);
    EXPECT_EQ(test_platform::port_log()[0], (PortAccess{false, 0x61, 0x33}));
    EXPECT_EQ(test_platform::port_log()[1], (PortAccess{true, 0x61, 0x30}));
    EXPECT_EQ(test_platform::port_output_positions()[1], 0u);
}

}  // namespace

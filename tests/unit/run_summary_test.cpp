/*
 * Checks the page shown before a run, byte for byte, and the key it returns. Each test resets the
 * test platform, queues keys, builds settings from a command line or from exact hundredths, shows
 * the summary and compares the captured output. Keys have to be queued after the reset and before
 * the page is shown, because the page ends on a key read. Sweeps get the ranges, the plan and a
 * time estimate; a single tone gets the keyboard layout instead.
 */
#include "run/run_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core_run.h"
#include "run/command_line.h"
#include "test_platform.h"

using namespace std::string_literals;

namespace {

// Spreads the settings over the positional parameters, so the order here has to follow
// show_run_summary's. The result is the key that closed the page.
uint16_t show(const RunSettings& s) {
    return show_run_summary(s.mode, s.up, s.hold, s.cnt, s.start, s.begin, s.ending, s.inc);
}

// The head of the sweep page for whole-Hertz settings; the exact form has its own limits in
// EXACT_RANGES.
const std::string RANGES =
    "\n\n\n\n\n\n\n\n\n"
    "\tCount range:        1 Time  to  1000 Times\n"
    "\tSeconds range:      2 Secs  to   300 Secs\n"
    "\tIncrement range:    1 Hz    to   100 Hz\n"
    "\tHertz range:       35 Hz    to   655 Hz\n\n\n";
// Ends both kinds of page. No newline follows it, so the cursor stays on the prompt line.
const std::string PROMPT = "\n\nPress ANY key to begin program.";

// Splits at newlines and drops them; a last line without a newline, such as the prompt, is still
// returned.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One command line and the pieces of text that vary in its summary. The numbers are written out as
// text and not computed, so the table does not repeat the arithmetic it tests.
struct SummaryCase {
    const char* line;
    const char* start;
    const char* hold;
    const char* go;  // direction, ends and step
    const char* changes;
    // The estimate in seconds, which can be zero or negative when the count is.
    const char* seconds;
    // The "or" lines, each with its own newline; empty when the estimate is not above 60 seconds.
    const char* breakdown;
};

void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.line; }

// Builds the whole expected page around the case's pieces. The blank at the end of the first three
// sentences, before the newline, is part of the output and has to stay.
std::string automatic_summary(const SummaryCase& c) {
    return RANGES + "This program will start at a " + c.start + " Hz tone. \n" +
           "This program will hold each tone for " + c.hold + " seconds. \n" +
           "This program will first go " + c.go + " Hz increments. \n" +
           "This program will change (UP->DOWN, DOWN->UP) direction " + c.changes + " times.\n\n" +
           "\tThis program will execute for approximately:\n" + "\t\t" + c.seconds + " Seconds.\n" +
           c.breakdown + "\n\n\nEsc = Exit program." + PROMPT;
}

class AutomaticSummary : public testing::TestWithParam<SummaryCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(AutomaticSummary, ByteForByte) {
    test_platform::type_keys("k");
    RunSettings settings = parse(GetParam().line);
    // Stops here if the line parses to another mode, since the page depends on it and the text
    // comparison below would only add noise.
    ASSERT_EQ(settings.mode, AutomaticMode);
    EXPECT_EQ(show(settings), 'k');
    // The output is everything since the reset in SetUp, so anything parse wrote to the console
    // would fail this too.
    EXPECT_EQ(test_platform::output(), automatic_summary(GetParam()));
}

// The estimate is whole steps times hold times count: "35 45" takes 10 steps of 2 seconds, 10
// times over, which is 200. Direction changes are the count less one. Each further "or" line needs
// the next smaller unit to pass its limit: 186000000 seconds are 3100000 minutes, 51666 hours 40
// minutes, 2152 days 18 hours, and with years of 365 days, 5 years 327 days. Counts of zero and
// below keep their sign through both figures.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomaticSummary,
    testing::Values(
        SummaryCase{"35 45", "35", "2", "UP from 35 Hz to 45 Hz in 1", "9", "200",
                    "\tor\t3 Minutes 20 Seconds.\n"},
        SummaryCase{"35 655 /C:1000 /S:300", "35", "300", "UP from 35 Hz to 655 Hz in 1", "999",
                    "186000000",
                    "\tor\t3100000 Minutes 0 Seconds.\n"
                    "\tor\t51666 Hours 40 Minutes 0 Seconds.\n"
                    "\tor\t2152 Days 18 Hours 40 Minutes 0 Seconds.\n"
                    "\tor\t5 Years 327 Days 18 Hours 40 Minutes 0 Seconds.\n"},
        // 60 seconds: no minutes line; 61: the minutes line, words still plural.
        SummaryCase{"35 36 /S:60 /C:1", "35", "60", "UP from 35 Hz to 36 Hz in 1", "0", "60", ""},
        SummaryCase{"35 36 /S:61 /C:1", "35", "61", "UP from 35 Hz to 36 Hz in 1", "0", "61",
                    "\tor\t1 Minutes 1 Seconds.\n"},
        // 60 whole minutes: no hours line; 61 minutes: the hours line.
        SummaryCase{"35 36 /S:300 /C:12", "35", "300", "UP from 35 Hz to 36 Hz in 1", "11", "3600",
                    "\tor\t60 Minutes 0 Seconds.\n"},
        SummaryCase{"35 96 /S:60 /C:1", "35", "60", "UP from 35 Hz to 96 Hz in 1", "0", "3660",
                    "\tor\t61 Minutes 0 Seconds.\n"
                    "\tor\t1 Hours 1 Minutes 0 Seconds.\n"},
        // 24 whole hours: no days line; 25: the days line.
        SummaryCase{"35 323 /S:300 /C:1", "35", "300", "UP from 35 Hz to 323 Hz in 1", "0", "86400",
                    "\tor\t1440 Minutes 0 Seconds.\n"
                    "\tor\t24 Hours 0 Minutes 0 Seconds.\n"},
        SummaryCase{"35 335 /S:300 /C:1", "35", "300", "UP from 35 Hz to 335 Hz in 1", "0", "90000",
                    "\tor\t1500 Minutes 0 Seconds.\n"
                    "\tor\t25 Hours 0 Minutes 0 Seconds.\n"
                    "\tor\t1 Days 1 Hours 0 Minutes 0 Seconds.\n"},
        // 365 whole days: no years line; 366: the years line.
        SummaryCase{"35 181 /S:300 /C:720", "35", "300", "UP from 35 Hz to 181 Hz in 1", "719",
                    "31536000",
                    "\tor\t525600 Minutes 0 Seconds.\n"
                    "\tor\t8760 Hours 0 Minutes 0 Seconds.\n"
                    "\tor\t365 Days 0 Hours 0 Minutes 0 Seconds.\n"},
        SummaryCase{"35 157 /S:300 /C:864", "35", "300", "UP from 35 Hz to 157 Hz in 1", "863",
                    "31622400",
                    "\tor\t527040 Minutes 0 Seconds.\n"
                    "\tor\t8784 Hours 0 Minutes 0 Seconds.\n"
                    "\tor\t366 Days 0 Hours 0 Minutes 0 Seconds.\n"
                    "\tor\t1 Years 1 Days 0 Hours 0 Minutes 0 Seconds.\n"},
        SummaryCase{"45 35", "45", "2", "DOWN from 45 Hz to 35 Hz in 1", "9", "200",
                    "\tor\t3 Minutes 20 Seconds.\n"},
        SummaryCase{"190 200 /S:10", "190", "10", "UP from 190 Hz to 200 Hz in 1", "9", "1000",
                    "\tor\t16 Minutes 40 Seconds.\n"},
        // 620 / 7: 88 whole steps.
        SummaryCase{"35 655 /I:7", "35", "2", "UP from 35 Hz to 655 Hz in 7", "9", "1760",
                    "\tor\t29 Minutes 20 Seconds.\n"},
        SummaryCase{"35 45 /C:0", "35", "2", "UP from 35 Hz to 45 Hz in 1", "-1", "0", ""},
        SummaryCase{"35 45 /C:-1", "35", "2", "UP from 35 Hz to 45 Hz in 1", "-2", "-20", ""},
        SummaryCase{"655 35 /S:300 /C:-1000", "655", "300", "DOWN from 655 Hz to 35 Hz in 1",
                    "-1001", "-186000000", ""}));

// Settings given to the hundredth: shown as given, within the ranges they can be given in, and
// the estimate the sweep's own length (each hold a hundredth longer than asked).
const std::string EXACT_RANGES =
    "\n\n\n\n\n\n\n\n\n"
    "\tCount range:        1 Time  to   1000 Times\n"
    "\tSeconds range:   0.01 Secs  to 327.67 Secs\n"
    "\tIncrement range: 0.01 Hz    to 637.14 Hz\n"
    "\tHertz range:    18.21 Hz    to 655.35 Hz\n\n\n";

// A sweep given directly in hundredths, without a command line.
struct ExactSummaryCase {
    const char* name;
    uint16_t from, to;
    // In hundredths of a Hertz; the largest, 63714, is the whole span from 18.21 to 655.35 Hz.
    uint32_t inc;
    // The hold is in hundredths of a second, so the int16_t maximum 32767 is the 327.67 Secs of
    // the range line; cnt is a plain count.
    int16_t hold, cnt;
    const char* lines;  // from the start line to the estimate's last line
};

void PrintTo(const ExactSummaryCase& c, std::ostream* out) { *out << c.name; }

class ExactSummary : public testing::TestWithParam<ExactSummaryCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(ExactSummary, ByteForByte) {
    const ExactSummaryCase& c = GetParam();
    test_platform::type_keys("k");
    EXPECT_EQ(show_summary_of(exact_sweep_settings(c.from, c.to, c.inc, c.hold, c.cnt)), 'k');
    EXPECT_EQ(test_platform::output(),
              EXACT_RANGES + c.lines + "\n\n\nEsc = Exit program." + PROMPT);
    // No line may pass 79 columns. Each tab is counted as a full 8 columns, one in size() and 7
    // more here, which can overstate the width but never understate it.
    for (const std::string& line : lines_of(test_platform::output()))
        EXPECT_LE(line.size() + 7 * std::count(line.begin(), line.end(), '\t'), 79u) << line;
}

// Unlike the whole-Hertz estimate, this one also counts the hold of the first tone: DownwardOnce
// has 23 steps but 24 holds, and 24 times 0.51 is 12.24 seconds. Widest makes a single step, so
// two holds of 0.02 give 0.04. Its direction line is exactly 79 columns with the closing blank;
// the word "increments" of the other form would push it past the limit. The case names become test
// names, so they may hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, ExactSummary,
    testing::Values(
        // 23 steps a pass, ten ends: 231 holds of 0.51 s.
        ExactSummaryCase{"HalfHertzSteps", 1850, 3000, 50, 50, 10,
                         "This program will start at a 18.5 Hz tone. \n"
                         "This program will hold each tone for 0.5 seconds. \n"
                         "This program will first go UP from 18.5 Hz to 30 Hz in 0.5 Hz steps. \n"
                         "This program will change (UP->DOWN, DOWN->UP) direction 9 times.\n\n"
                         "\tThis program will execute for approximately:\n"
                         "\t\t117.81 Seconds.\n"
                         "\tor\t1 Minutes 57.81 Seconds.\n"},
        ExactSummaryCase{"DownwardOnce", 3000, 1850, 50, 50, 1,
                         "This program will start at a 30 Hz tone. \n"
                         "This program will hold each tone for 0.5 seconds. \n"
                         "This program will first go DOWN from 30 Hz to 18.5 Hz in 0.5 Hz steps. \n"
                         "This program will change (UP->DOWN, DOWN->UP) direction 0 times.\n\n"
                         "\tThis program will execute for approximately:\n"
                         "\t\t12.24 Seconds.\n"},
        // The longest: 63714001 holds of 327.68 s, past what 32 bits of seconds hold.
        ExactSummaryCase{
            "Longest", 65535, 1821, 1, 32767, 1000,
            "This program will start at a 655.35 Hz tone. \n"
            "This program will hold each tone for 327.67 seconds. \n"
            "This program will first go DOWN from 655.35 Hz to 18.21 Hz in 0.01 Hz steps. \n"
            "This program will change (UP->DOWN, DOWN->UP) direction 999 times.\n\n"
            "\tThis program will execute for approximately:\n"
            "\t\t20877803847.68 Seconds.\n"
            "\tor\t347963397 Minutes 27.68 Seconds.\n"
            "\tor\t5799389 Hours 57 Minutes 27.68 Seconds.\n"
            "\tor\t241641 Days 5 Hours 57 Minutes 27.68 Seconds.\n"
            "\tor\t662 Years 11 Days 5 Hours 57 Minutes 27.68 Seconds.\n"},
        // The widest line: every value with two decimals.
        ExactSummaryCase{
            "Widest", 65535, 1821, 63714, 1, 1,
            "This program will start at a 655.35 Hz tone. \n"
            "This program will hold each tone for 0.01 seconds. \n"
            "This program will first go DOWN from 655.35 Hz to 18.21 Hz in 637.14 Hz steps. \n"
            "This program will change (UP->DOWN, DOWN->UP) direction 0 times.\n\n"
            "\tThis program will execute for approximately:\n"
            "\t\t0.04 Seconds.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Looks for the opening sentence alone; KeyboardSummary compares the rest of the page. 1821 would
// lose its .21 if the start were shown in whole Hertz.
TEST(ExactKeyboardSummary, ShowsTheStartToTheHundredth) {
    test_platform::reset();
    test_platform::type_keys(" ");
    show_summary_of(exact_tone_settings(1821));
    EXPECT_NE(test_platform::output().find(
                  "This program will start at a 18.21 Hz tone. By pressing certain keys on your\n"),
              std::string::npos)
        << test_platform::output();
}

class KeyboardSummary : public testing::Test {
protected:
    void SetUp() override { test_platform::reset(); }
};

// A single number on the command line selects the keyboard mode, whose page has no ranges and no
// estimate. The blanks after the T and B columns are part of the expected text.
TEST_F(KeyboardSummary, StartAndKeyLayout) {
    test_platform::type_keys(" ");
    RunSettings settings = parse("655");
    ASSERT_EQ(settings.mode, KeyboardMode);
    EXPECT_EQ(show(settings), ' ');
    EXPECT_EQ(test_platform::output(),
              "\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
              "This program will start at a 655 Hz tone. By pressing certain keys on your"
              "\nkeyboard, you can cause the tone to go UP or DOWN in frequency."
              "\n\n\n\nThis is the KEYBOARD layout."
              "\n\n\nEsc = Exit program.\n"
              "\n +100.00  +010.00  +001.00  +000.10  +000.01"
              "\n    Q        W        E        R        T   "
              "\n -100.00  -010.00  -001.00  -000.10  -000.01"
              "\n    Z        X        C        V        B   " +
                  PROMPT);
}

// The start is held in finer units than the command line gives, yet 440 has to appear without
// decimals.
TEST_F(KeyboardSummary, ShowsTheWholeHertzOfTheStart) {
    test_platform::type_keys(" ");
    show(parse("440"));
    EXPECT_NE(test_platform::output().find("start at a 440 Hz tone."), std::string::npos);
}

struct KeyCase {
    // A std::string and not a char pointer, because an extended key begins with a zero byte that
    // would end a C string.
    std::string typed;
    uint16_t returned;
    // Keys still queued afterwards: "ab" returns 'a' and leaves one.
    size_t left;
};

// Prints the keys escaped, so that Esc, a carriage return or a zero byte stay readable in a
// failure message.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << testing::PrintToString(c.typed); }

class SummaryKey : public testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

// Runs the same keys through the sweep page and then the keyboard page, since both have to read
// exactly one.
TEST_P(SummaryKey, ReadsOneKeyAndReturnsIt) {
    test_platform::type_keys(GetParam().typed);
    EXPECT_EQ(show(parse("35 45")), GetParam().returned);
    EXPECT_EQ(test_platform::keys_left(), GetParam().left);
    // Without this reset, a key left by the first page, the 'b' of "ab", would be read by the
    // second.
    test_platform::reset();
    test_platform::type_keys(GetParam().typed);
    EXPECT_EQ(show(parse("440")), GetParam().returned);
    EXPECT_EQ(test_platform::keys_left(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Table, SummaryKey,
                         testing::Values(KeyCase{"\x1b", 27, 0}, KeyCase{"y", 'y', 0},
                                         KeyCase{"\r", '\r', 0},
                                         // An extended key: its 0 closes the page, the
                                         // second code is left for the tone loop to drop.
                                         KeyCase{"\0\x51"s, 0, 1}, KeyCase{"ab", 'a', 1}));

}  // namespace

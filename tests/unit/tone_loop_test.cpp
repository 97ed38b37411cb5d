/*
 * Checks the keyboard-controlled tone loop at three levels: the pure key-to-tone function, whole
 * runs with scripted keys, and the exact order of port accesses against printed output. Tones are
 * in hundredths of a hertz, so 3500 is 35 Hz. A run is scripted first, by queueing keys on the
 * fake platform, then run_tone_loop plays it to the end, and the recorded output, port log and
 * divisors are compared afterwards. That platform state is shared between tests, so the fixtures
 * that run the loop reset it first, and each script has to end in Esc for the loop to return.
 */
#include "run/tone_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_run.h"
#include "test_platform.h"

using namespace std::string_literals;
using test_platform::PortAccess;

namespace {

const std::string ESC_KEY = "\x1b";

// Each group arrives at once while the loop waits for a key; the groups come one after the
// other, well apart.
void type_in_turn(const std::vector<std::string>& groups) {
    // Times count key tests, not milliseconds: groups land at 10, 20, 30 and so on, and the
    // characters of one group share a time, so the loop finds them queued together. Starting at 10
    // keeps the first group clear of the typed-ahead keys that the loop drops before its first
    // report.
    long at = 10;
    for (const std::string& group : groups) {
        for (char c : group) test_platform::type_key_after((uint8_t)c, at);
        at += 10;
    }
}

// The initialiser is positional, with the start tone in the first, second and eighth places, so a
// change in the order of RunSettings' fields has to be followed here.
RunSettings keyboard_at(uint16_t start) {
    RunSettings settings = {start, start, 100, 200, 10, KeyboardMode, true, start, false};
    return settings;
}

// ---- The key table ----------------------------------------------------------------------

struct KeyCase {
    char key;
    uint16_t current;
    uint16_t result;
};

// PrintToString shows the character escaped, which keeps the '\0' and '\r' cases readable in a
// failure message.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.key) << " at " << c.current << " -> " << c.result;
}

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, ChangesOnlyWithinItsBound) {
    EXPECT_EQ(apply_tuning_key(GetParam().current, (uint8_t)GetParam().key), GetParam().result);
}

// Each step is tried on both sides of its limit. Steps above 1 may reach 65534 but not 65535: Q
// takes 55534 to 65534, while 55535 stays put although 65535 would still fit in 16 bits. The
// single step T alone gets to 65535.
INSTANTIATE_TEST_SUITE_P(Up, KeyTable,
                         testing::Values(KeyCase{'Q', 3500, 13500}, KeyCase{'q', 3500, 13500},
                                         KeyCase{'Q', 55534, 65534}, KeyCase{'Q', 55535, 55535},
                                         KeyCase{'q', 55535, 55535}, KeyCase{'Q', 60000, 60000},
                                         KeyCase{'W', 64534, 65534}, KeyCase{'w', 64535, 64535},
                                         KeyCase{'E', 65434, 65534}, KeyCase{'e', 65435, 65435},
                                         KeyCase{'R', 65524, 65534}, KeyCase{'r', 65525, 65525},
                                         KeyCase{'R', 65530, 65530}, KeyCase{'T', 65534, 65535},
                                         KeyCase{'t', 65534, 65535}, KeyCase{'T', 65535, 65535},
                                         KeyCase{'E', 1821, 1921}, KeyCase{'t', 1821, 1822}));

// The lower limit is 1821 for all five keys: Z takes 11821 to 1821, but from 11820 it would give
// 1820 and is refused.
INSTANTIATE_TEST_SUITE_P(Down, KeyTable,
                         testing::Values(KeyCase{'Z', 11821, 1821}, KeyCase{'z', 11820, 11820},
                                         KeyCase{'Z', 65535, 55535}, KeyCase{'X', 2821, 1821},
                                         KeyCase{'x', 2820, 2820}, KeyCase{'C', 1921, 1821},
                                         KeyCase{'c', 1920, 1920}, KeyCase{'V', 1831, 1821},
                                         KeyCase{'v', 1830, 1830}, KeyCase{'V', 1825, 1825},
                                         KeyCase{'B', 1825, 1824}, KeyCase{'B', 1822, 1821},
                                         KeyCase{'b', 1821, 1821}, KeyCase{'b', 65535, 65534}));

// Keys outside the table return the tone unchanged; in the loop such a key still restarts and
// reports the tone, as the sequence cases below show.
INSTANTIATE_TEST_SUITE_P(Others, KeyTable,
                         testing::Values(KeyCase{' ', 44000, 44000}, KeyCase{'S', 44000, 44000},
                                         KeyCase{'A', 44000, 44000}, KeyCase{'\0', 44000, 44000},
                                         KeyCase{'\r', 44000, 44000}, KeyCase{'1', 44000, 44000}));

struct KeyRow {
    char upper;
    char lower;
    // Signed change in hundredths of a hertz, so 10000 is 100 Hz.
    int step;
};

const KeyRow KEY_ROWS[] = {
    {'Q', 'q', 10000},  {'W', 'w', 1000},  {'E', 'e', 100},  {'R', 'r', 10},  {'T', 't', 1},
    {'Z', 'z', -10000}, {'X', 'x', -1000}, {'C', 'c', -100}, {'V', 'v', -10}, {'B', 'b', -1}};

TEST(KeyTableRange, NoKeyLeavesTheRangeAndEachReachesItsEnd) {
    for (const KeyRow& row : KEY_ROWS) {
        // Both start outside the tested range, so a key that never changed anything would fail the
        // final check instead of passing unnoticed.
        uint32_t highest = 0;
        uint32_t lowest = 70000;
        // The counter is 32 bits wide because a uint16_t would wrap from 65535 to 0 and the loop
        // would never end.
        for (uint32_t current = 1821; current <= 65535; ++current) {
            uint16_t upper = apply_tuning_key((uint16_t)current, (uint8_t)row.upper);
            ASSERT_EQ(apply_tuning_key((uint16_t)current, (uint8_t)row.lower), upper);
            // Either the whole step or nothing: a refused key does not clamp.
            ASSERT_TRUE(upper == current || (int)upper == (int)current + row.step)
                << row.upper << " at " << current;
            ASSERT_GE(upper, 1821) << row.upper << " at " << current;
            // Refused presses are left out: at 65535 a refused Q returns 65535, which would
            // otherwise count as a height that Q had reached.
            if (upper != current && upper > highest) highest = upper;
            if (upper != current && upper < lowest) lowest = upper;
        }
        if (row.step > 0) {
            EXPECT_EQ(highest, row.upper == 'T' ? 65535u : 65534u) << row.upper;
        } else {
            EXPECT_EQ(lowest, 1821u) << row.upper;
        }
    }
}

// ---- The loop ---------------------------------------------------------------------------

struct SequenceCase {
    const char* name;
    uint16_t start;
    std::vector<std::string> keys;  // groups; Esc is added when the last does not end with it
    // The starting tone, then one entry for each group whose last key is not Esc; a refused key
    // repeats the previous value.
    std::vector<uint32_t> reported;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class KeyboardSequence : public testing::TestWithParam<SequenceCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

// Of several keys waiting together the last one counts: "qqe" at 3500 gives a single report of
// 3600, and Esc followed by q does not stop the run.
TEST_P(KeyboardSequence, ReportsEveryRestart) {
    std::vector<std::string> keys = GetParam().keys;
    // Reads the last character of the last group, so a case needs at least one group and its last
    // group must not be empty.
    if (keys.back().back() != ESC_KEY[0]) keys.push_back(ESC_KEY);
    type_in_turn(keys);
    EXPECT_EQ(run_tone_loop(keyboard_at(GetParam().start)), 0);
    EXPECT_EQ(reported_tones(), GetParam().reported);
    // Together these two show that the loop consumed the script exactly: it neither asked for a
    // key after the last one nor left one unread.
    EXPECT_FALSE(test_platform::keys_ran_out());
    EXPECT_EQ(test_platform::keys_left(), 0u);
    // What sounded is what was reported.
    std::vector<uint16_t> loads;
    for (uint32_t tone : GetParam().reported) loads.push_back((uint16_t)freq_to_divisor(tone));
    // Repeated tones appear here too, so a refused key must load the same divisor again.
    EXPECT_EQ(test_platform::channel2_loads(), loads);
    const std::string& out = test_platform::output();
    EXPECT_EQ(out.substr(0, 24), CLEAR);
    // The extra character is the newline that ends the last report, just before the closing 24.
    EXPECT_EQ(out.substr(out.size() - 25), "\n" + CLEAR);
    EXPECT_EQ(test_platform::port_61() & 3, 0);
}

// The s suffix on the extended keys keeps their leading zero byte; as plain literals they would
// become empty strings. In B_stops_at_1821, V is refused at 1825 because 1815 is too low, four
// single steps reach 1821, and the last B is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardSequence,
    testing::Values(SequenceCase{"Q_at_35", 3500, {"Q"}, {3500, 13500}},
                    SequenceCase{"every_key_reports",
                                 3500,
                                 {"Q", "w", "E", "r", "T"},
                                 {3500, 13500, 14500, 14600, 14610, 14611}},
                    SequenceCase{"down_keys",
                                 44000,
                                 {"Z", "x", "C", "v", "B"},
                                 {44000, 34000, 33000, 32900, 32890, 32889}},
                    SequenceCase{"Q_refused_at_600", 60000, {"Q"}, {60000, 60000}},
                    SequenceCase{"space_reports_again", 44000, {" ", " "}, {44000, 44000, 44000}},
                    SequenceCase{"two_keys_the_later_counts", 3500, {"qw"}, {3500, 4500}},
                    SequenceCase{"two_keys_other_order", 3500, {"wq"}, {3500, 13500}},
                    SequenceCase{"three_keys", 3500, {"qqe"}, {3500, 3600}},
                    SequenceCase{"esc_then_key_is_the_key", 3500, {"\x1bq"}, {3500, 13500}},
                    SequenceCase{"key_then_esc_is_esc", 3500, {"q\x1b"}, {3500}},
                    SequenceCase{"PgDn_acts_as_Q", 3500, {"\0\x51"s}, {3500, 13500}},
                    SequenceCase{"Ins_acts_as_R", 3500, {"\0\x52"s}, {3500, 3510}},
                    SequenceCase{"Del_changes_nothing", 3500, {"\0\x53"s}, {3500, 3500}},
                    SequenceCase{"Up_arrow_changes_nothing", 3500, {"\0\x48"s}, {3500, 3500}},
                    SequenceCase{"B_stops_at_1821",
                                 1825,
                                 {"V", "B", "b", "B", "b", "B"},
                                 {1825, 1825, 1824, 1823, 1822, 1821, 1821}},
                    SequenceCase{"X_at_2820_refused", 2820, {"X", "C"}, {2820, 2820, 2720}},
                    SequenceCase{"Q_to_65534_then_refused",
                                 55534,
                                 {"Q", "q", "T", "t"},
                                 {55534, 65534, 65534, 65535, 65535}},
                    SequenceCase{"R_at_65530_refused", 65530, {"R", "T"}, {65530, 65530, 65531}}));

class KeyboardPorts : public testing::Test {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_F(KeyboardPorts, EscClosesTheGateBeforeThe24Newlines) {
    // The expected line is produced before the reset, so nothing that report() leaves on the
    // platform mixes with the run under test.
    std::string line = report(3500);
    test_platform::reset();
    type_in_turn({ESC_KEY});
    EXPECT_EQ(run_tone_loop(keyboard_at(3500)), 0);
    EXPECT_EQ(test_platform::output(), CLEAR + line + CLEAR);

    const size_t sounding = CLEAR.size() + line.size();
    // True marks a write and false a read. Divisor 34090 is 852A in hex and goes out low byte
    // first. Port 61h is read before it is written so that its other bits survive: 30h becomes 33h
    // and returns to 30h.
    std::vector<PortAccess> expected = {
        // report, then divisor 34090 and the gate opened
        {true, 0x43, 0xB6},
        {true, 0x42, 0x2A},
        {true, 0x42, 0x85},
        {false, 0x61, 0x30},
        {true, 0x61, 0x33},
        // the key arrives: gate closed; it is Esc: closed again, then the newlines
        {false, 0x61, 0x33},
        {true, 0x61, 0x30},
        {false, 0x61, 0x30},
        {true, 0x61, 0x30}};
    EXPECT_EQ(test_platform::port_log(), expected);
    // All nine accesses happen at the same output length, after the report and before any closing
    // newline.
    EXPECT_EQ(test_platform::port_output_positions(), std::vector<size_t>(9, sounding));
}

TEST_F(KeyboardPorts, AtARetuneTheReportComesBeforeTheSpeakerIsReprogrammed) {
    std::string first = report(3500);
    std::string second = report(13500);
    test_platform::reset();
    type_in_turn({"q", ESC_KEY});
    run_tone_loop(keyboard_at(3500));
    ASSERT_EQ(test_platform::output(), CLEAR + first + second + CLEAR);

    const size_t after_first = CLEAR.size() + first.size();
    const size_t after_second = after_first + second.size();
    std::vector<PortAccess> log = test_platform::port_log();
    std::vector<size_t> at = test_platform::port_output_positions();
    // Stops the test before the iterators below could run past the end of a shorter log.
    ASSERT_GE(log.size(), 12u);
    // Accesses 5..11: the key closes the gate, the report is printed, then divisor 8838 is
    // loaded and the gate opened.
    std::vector<PortAccess> retune(log.begin() + 5, log.begin() + 12);
    std::vector<PortAccess> expected = {
        {false, 0x61, 0x33}, {true, 0x61, 0x30},  {true, 0x43, 0xB6}, {true, 0x42, 0x86},
        {true, 0x42, 0x22},  {false, 0x61, 0x30}, {true, 0x61, 0x33}};
    EXPECT_EQ(retune, expected);
    // The first two accesses come before the second report and the other five after it, so the
    // speaker is silent while the line is printed.
    EXPECT_EQ(std::vector<size_t>(at.begin() + 5, at.begin() + 12),
              (std::vector<size_t>{after_first, after_first, after_second, after_second,
                                   after_second, after_second, after_second}));
}

TEST_F(KeyboardPorts, KeysTypedAheadAreDroppedBeforeTheFirstReport) {
    std::string line = report(3500);
    test_platform::reset();
    // Among them the second half of an extended key that closed the summary.
    test_platform::type_keys("qqq\0\x51"s);
    // Esc arrives after 20 key tests, late enough not to be dropped along with the five characters
    // already waiting.
    test_platform::type_key_after(27, 20);
    EXPECT_EQ(run_tone_loop(keyboard_at(3500)), 0);
    EXPECT_EQ(test_platform::output(), CLEAR + line + CLEAR);
    EXPECT_EQ(test_platform::channel2_loads(), std::vector<uint16_t>{34090});
    EXPECT_FALSE(test_platform::keys_ran_out());
}

TEST_F(KeyboardPorts, TheToneSoundsWhileTheLoopWaits) {
    // The gate stays open for as long as no key comes: no port access between the start and
    // the key.
    test_platform::type_key_after(27, 5000);
    run_tone_loop(keyboard_at(44000));
    EXPECT_GE(test_platform::key_tests(), 5000);
    // Five accesses start the tone and four close the gate, as in the Esc test above, so the long
    // wait added none.
    EXPECT_EQ(test_platform::port_log().size(), 9u);
}

}  // namespace

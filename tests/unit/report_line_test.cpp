/*
 * Checks the line that reports a requested frequency beside the calculated one, and the number
 * formatters. Frequencies go in as hundredths of a Hertz, and the expected text drops trailing
 * zeros. A table pins whole lines, then two exhaustive loops compare the core's formatter with the
 * host's printf, and a last table covers values too long for six digits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/number_text.h"
#include "run/report_line.h"
#include "sound/speaker.h"
#include "test_platform.h"

namespace {

// The frequency in hundredths of a Hertz, 13510 for 135.1 Hz, and the complete line expected for
// it.
struct ReportCase {
    uint16_t current;
    const char* line;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.current; }

class ReportLine : public testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(ReportLine, RequestedAndCalculated) {
    print_report_line(GetParam().current);
    EXPECT_EQ(test_platform::output(), GetParam().line);
    // Printing is all it does: the speaker is not touched.
    EXPECT_TRUE(test_platform::port_log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportLine,
    testing::Values(
        ReportCase{3500, "Frequency requested= 35 Hz,  Frequency calculated= 35 Hz\n"},
        ReportCase{44000, "Frequency requested= 440 Hz,  Frequency calculated= 440.12 Hz\n"},
        ReportCase{65535, "Frequency requested= 655.35 Hz,  Frequency calculated= 655.59 Hz\n"},
        ReportCase{20000, "Frequency requested= 200 Hz,  Frequency calculated= 200.03 Hz\n"},
        ReportCase{65500, "Frequency requested= 655 Hz,  Frequency calculated= 655.23 Hz\n"},
        ReportCase{1821, "Frequency requested= 18.21 Hz,  Frequency calculated= 18.21 Hz\n"},
        ReportCase{13510, "Frequency requested= 135.1 Hz,  Frequency calculated= 135.11 Hz\n"}));

// %g keeps six significant digits and drops trailing zeros: 44000 gives "440", 1821 gives "18.21".
std::string host_g(uint32_t hundredths) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", hundredths / 100.0);
    return text;
}

// The length check is an EXPECT because ASSERT macros need a function returning void.
std::string core_g(uint32_t hundredths) {
    char text[32];
    int length = format_hundredths_g(text, hundredths);
    EXPECT_EQ(length, (int)std::string(text).size());
    return text;
}

TEST(HundredthsAsG, EqualsTheHostsPrintfForEveryValueTheReportShows) {
    // The counter is wider than 16 bits: a uint16_t would wrap from 65535 to 0 and the loop would
    // never end.
    for (uint32_t f = 1821; f <= 65535; ++f) {
        ASSERT_EQ(core_g(f), host_g(f)) << f;
        uint32_t produced = divisor_to_freq(freq_to_divisor((uint16_t)f));
        ASSERT_EQ(core_g(produced), host_g(produced)) << produced;
    }
}

// 9999.99 is the last hundredth that fits %g's six digits; 10000.01 would lose its decimals.
TEST(HundredthsAsG, EqualsTheHostsPrintfUpTo9999Point99) {
    for (uint32_t h = 0; h <= 999999; ++h) ASSERT_EQ(core_g(h), host_g(h)) << h;
}

// Beyond %g's six digits, as the summary shows a sweep's length: every hundredth kept.
TEST(Hundredths, KeepEveryDigitOfLargeValues) {
    struct {
        uint64_t hundredths;
        const char* text;
    } cases[] = {{0, "0"},
                 {5, "0.05"},
                 {50, "0.5"},
                 {11781, "117.81"},
                 {100000000, "1000000"},
                 {2087707648001, "20877076480.01"},
                 {UINT64_MAX, "184467440737095516.15"}};
    for (const auto& c : cases) {
        // The longest text, for UINT64_MAX, takes 21 characters and the terminator.
        char text[24];
        EXPECT_EQ(format_hundredths(text, c.hundredths), (int)strlen(c.text));
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace

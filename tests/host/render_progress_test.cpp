// The render's progress text and the length of sound it is measured against.
#include <math.h>

#include <gtest/gtest.h>

#include "base/time_units.h"
#include "process/render_length.h"
#include "run/command_line.h"
#include "seam/render_progress.h"

namespace {

TEST(RenderProgressText, NamesRenderedWholePercentSpeedAndTimeLeft) {
    // 90 s of an hour rendered in 0.5 s: 180 times real time, 3510 s of sound in 19.5 s.
    EXPECT_EQ(render_progress_text(90 * NS_PER_SECOND, 3600 * NS_PER_SECOND, NS_PER_SECOND / 2),
              "rendered 0:01:30 of 1:00:00  2.5 %  180x real time  0:00:19 left");
    // A sweep's length is an estimate: past it, never 100 % and nothing left.
    EXPECT_EQ(render_progress_text(3601 * NS_PER_SECOND, 3600 * NS_PER_SECOND, NS_PER_SECOND),
              "rendered 1:00:01 of 1:00:00  99.9 %  3601x real time  0:00:00 left");
    EXPECT_EQ(render_progress_text(25 * 3600 * NS_PER_SECOND, 0, 100 * NS_PER_SECOND),
              "rendered 25:00:00  900x real time");
}

TEST(RenderProgressText, ClockTextWithAndWithoutHundredths) {
    EXPECT_EQ(clock_text(0, false), "0:00:00");
    EXPECT_EQ(clock_text(3723 * NS_PER_SECOND + 456 * NS_PER_MILLISECOND, true), "1:02:03.45");
    EXPECT_EQ(clock_text(86400 * NS_PER_SECOND, false), "24:00:00");
}

struct LengthCase {
    const char* name;
    std::vector<const char*> words;
    double duration_s;
    double expected_s;
};

class RenderLength : public testing::TestWithParam<LengthCase> {};

TEST_P(RenderLength, CountsEveryHoldOfTheSweep) {
    const LengthCase& c = GetParam();
    RunSettings settings = parse_command_line((int)c.words.size(), c.words.data());
    EXPECT_EQ(expected_render_ns(settings, llround(c.duration_s * 1e9)),
              llround(c.expected_s * 1e9));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderLength,
    testing::Values(
        // 35 36 37 38 37 36 35: seven holds of 2.01 s.
        LengthCase{"UpAndDown", {"35", "38", "/C:2"}, 0, 7 * 2.01},
        LengthCase{"Downward", {"203", "200", "/C:1"}, 0, 4 * 2.01},
        LengthCase{"EndsAfterTheFirstHold", {"35", "36", "/C:0"}, 0, 2.01},
        LengthCase{"DurationShorterThanTheSweep", {"35", "45", "/S:10"}, 30, 30},
        LengthCase{"KeyboardToneIsItsDuration", {"440"}, 60, 60},
        LengthCase{"EndlessSweepIsItsDuration", {"35", "45", "/C:-1"}, 90, 90},
        LengthCase{"EndlessSweepWithoutDurationIsUnknown", {"35", "45", "/C:-1"}, 0, 0}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

}  // namespace

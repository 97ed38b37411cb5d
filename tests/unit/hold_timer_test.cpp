#include "sound/hold_timer.h"

#include <gtest/gtest.h>

#include "test_platform.h"

namespace {

// 2026-12-22 00:00:00.00 UTC, in hundredths since 1970.
const int64_t DAY = INT64_C(1798502400) * 100;

int64_t at(int hour, int minute, int second, int hundredths) {
    return DAY + ((hour * 60 + minute) * 60 + second) * INT64_C(100) + hundredths;
}

struct ClockCase {
    const char* name;
    int64_t now;
    int offset_minutes;  // of the time of day from UTC
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

class HundredthsClock : public testing::TestWithParam<ClockCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(HundredthsClock, HoursFromTheCalendarTheRestFromTheTimeOfDay) {
    test_platform::set_clock(GetParam().now);
    test_platform::set_time_of_day_offset(GetParam().offset_minutes);
    EXPECT_EQ(read_hundredths_clock(), GetParam().now);
    EXPECT_EQ(test_platform::clock_readings(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HundredthsClock,
    testing::Values(ClockCase{"morning", at(10, 0, 0, 0), 0},
                    ClockCase{"last_hundredth_of_an_hour", at(10, 59, 59, 99), 0},
                    ClockCase{"midnight", at(24, 0, 0, 0), 0},
                    ClockCase{"before_midnight", at(23, 59, 59, 99), 0},
                    // A local time of day a whole number of hours off UTC: its hour is not used.
                    ClockCase{"local_three_hours_ahead", at(22, 30, 15, 42), 180},
                    ClockCase{"local_five_hours_behind", at(2, 59, 59, 99), -300}));

TEST(HundredthsClock, ReadsTheTimeOfDayBeforeTheCalendar) {
    // The scripted clock moves on after the calendar read. Read the other way round, the
    // minutes of the next hour would be put on the hour before: an hour off.
    test_platform::reset();
    test_platform::set_clock(at(10, 59, 59, 99));
    test_platform::set_clock_step(1);
    EXPECT_EQ(read_hundredths_clock(), at(10, 59, 59, 99));
    EXPECT_EQ(read_hundredths_clock(), at(11, 0, 0, 0));
}

struct HoldCase {
    const char* name;
    int64_t start;
    int64_t step;  // clock movement per reading
    int16_t n;
    long readings;  // the start reading included
    int64_t last;   // the reading that ended the hold
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

class Hold : public testing::TestWithParam<HoldCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(Hold, EndsAtTheFirstReadingPastTheTarget) {
    const HoldCase& c = GetParam();
    test_platform::set_clock(c.start);
    test_platform::set_clock_step(c.step);
    hold_hundredths(c.n);
    EXPECT_EQ(test_platform::clock_readings(), c.readings);
    EXPECT_EQ(test_platform::clock_now() - c.step, c.last);
}

const int64_t T = at(10, 0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Table, Hold,
    testing::Values(
        HoldCase{"two_seconds", T, 1, 200, 202, T + 201},
        HoldCase{"two_seconds_coarse_clock", T, 7, 200, 30, T + 203},
        // Strictly greater: the reading at exactly T + 200 does not end it.
        HoldCase{"reading_on_the_target_goes_on", T, 100, 200, 4, T + 300},
        HoldCase{"one_hundredth", T, 1, 1, 3, T + 2}, HoldCase{"zero", T, 1, 0, 2, T + 1},
        HoldCase{"zero_coarse_clock", T, 50, 0, 2, T + 50},
        // Negative: one further reading, even from a clock that does not move.
        HoldCase{"negative", T, 1, -5, 2, T + 1}, HoldCase{"negative_still_clock", T, 0, -1, 2, T},
        HoldCase{"most_negative_still_clock", T, 0, INT16_MIN, 2, T},
        HoldCase{"longest", T, 1, 30000, 30002, T + 30001},
        HoldCase{"across_the_hour", at(10, 59, 59, 0), 1, 200, 202, at(11, 0, 1, 1)},
        HoldCase{"across_the_hour_by_seconds", at(10, 59, 59, 0), 100, 200, 4, at(11, 0, 2, 0)},
        HoldCase{"across_midnight", at(23, 59, 59, 50), 1, 100, 102, at(24, 0, 0, 51)}));

TEST(Hold, AcrossALocalMidnightAheadOfUtc) {
    // Time of day three hours ahead: local midnight falls at 21:00 UTC.
    test_platform::reset();
    test_platform::set_time_of_day_offset(180);
    test_platform::set_clock(at(20, 59, 59, 50));
    hold_hundredths(100);
    EXPECT_EQ(test_platform::clock_readings(), 102);
    EXPECT_EQ(test_platform::clock_now() - 1, at(21, 0, 0, 51));
}

TEST(Hold, LooksAtNoKey) {
    test_platform::reset();
    test_platform::type_keys("\x1b");
    hold_hundredths(300);
    EXPECT_EQ(test_platform::key_tests(), 0);
    EXPECT_EQ(test_platform::keys_left(), 1u);
}

}  // namespace

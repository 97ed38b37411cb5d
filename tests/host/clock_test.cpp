// The host clock on a scripted run clock: both readings from one instant, in UTC, and the
// hold timer's composed clock following the run's time across hours, midnight and any zone,
// whatever the system clock does meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "base/run_clock.h"
#include "base/time_source.h"
#include "platform.h"
#include "sound/hold_timer.h"

namespace {

const int64_t NS_PER_HUNDREDTH = 10'000'000;

// 2026-12-22 00:00:00 UTC.
const int64_t DAY_START_S = 1797897600;

int64_t at(int hour, int minute, int second, int hundredths, int day = 0) {
    return ((DAY_START_S + day * 86400 + hour * 3600 + minute * 60 + second) * 100 + hundredths) *
           NS_PER_HUNDREDTH;
}

// A run clock that stands still between readings unless moved; a wait moves it to the
// deadline. Started at 0 UTC, its time is the readings' UTC time.
struct ScriptedTime {
    static inline int64_t now = 0;
    static inline int64_t step_per_reading = 0;
    static inline int readings = 0;
    static inline std::vector<int64_t> sleeps;

    static int64_t read(void) {
        ++readings;
        int64_t answer = now;
        now += step_per_reading;
        return answer;
    }
    static int64_t advance_to(int64_t deadline) {
        sleeps.push_back(deadline);
        if (now < deadline) now = deadline;
        return 0;
    }
};

class HostClock : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = use_run_clock({ScriptedTime::read, ScriptedTime::advance_to}, 0);
        // A reading far from every test's instants, so none starts equal to the last.
        ScriptedTime::now = at(3, 33, 33, 33, -1000);
        ScriptedTime::step_per_reading = 0;
        read_time_of_day();
        ScriptedTime::readings = 0;
        ScriptedTime::sleeps.clear();
    }
    void TearDown() override {
        use_run_clock(previous_, 0);
        if (had_tz_) {
            setenv("TZ", saved_tz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    void set_zone(const char* zone) {
        const char* current = getenv("TZ");
        had_tz_ = current != nullptr;
        if (had_tz_) saved_tz_ = current;
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    RunClock previous_{};
    bool had_tz_ = false;
    std::string saved_tz_;
};

TEST_F(HostClock, BothReadingsComeFromOneUtcInstant) {
    ScriptedTime::now = at(14, 7, 9, 42) + 3'000'000;  // plus 3 ms, below a hundredth
    TimeOfDay time = read_time_of_day();
    ScriptedTime::now = at(15, 0, 0, 0);  // the calendar must not take a reading of its own
    int64_t calendar = read_calendar_seconds();
    EXPECT_EQ(time.hour, 14);
    EXPECT_EQ(time.minute, 7);
    EXPECT_EQ(time.second, 9);
    EXPECT_EQ(time.hundredths, 42);
    EXPECT_EQ(calendar, DAY_START_S + 14 * 3600 + 7 * 60 + 9);
    EXPECT_EQ(ScriptedTime::readings, 1);
}

struct CrossingCase {
    const char* name;
    const char* zone;
    long zone_offset_s;  // east of UTC, on the test's date
    int64_t start;
    int hundredths_per_step;
};

class ClockCrossings : public HostClock, public ::testing::WithParamInterface<CrossingCase> {};

// Readings taken every few hundredths around an hour's end or midnight rise by exactly the
// time that passed, in UTC as in a zone whose offset is not whole hours.
TEST_P(ClockCrossings, ComposedClockRisesByTheElapsedHundredths) {
    const CrossingCase& c = GetParam();
    set_zone(c.zone);
    time_t instant = (time_t)(c.start / 1'000'000'000);
    tm local;
    localtime_r(&instant, &local);
    ASSERT_EQ(local.tm_gmtoff, c.zone_offset_s)
        << "zone " << c.zone << " not in force (tzdata missing?)";
    ScriptedTime::now = c.start;
    int64_t first = read_hundredths_clock();
    EXPECT_EQ(first, c.start / NS_PER_HUNDREDTH);
    for (int step = 1; step <= 40; ++step) {
        ScriptedTime::now = c.start + (int64_t)step * c.hundredths_per_step * NS_PER_HUNDREDTH;
        EXPECT_EQ(read_hundredths_clock() - first, (int64_t)step * c.hundredths_per_step)
            << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockCrossings,
    ::testing::Values(
        CrossingCase{"HourEndUtc", "UTC", 0, at(10, 59, 59, 90), 1},
        CrossingCase{"HourEndKolkata", "Asia/Kolkata", 19800, at(10, 59, 59, 90), 1},
        // 10:29:59.90 UTC is 15:59:59.90 in Kolkata: a local hour's end.
        CrossingCase{"LocalHourEndKolkata", "Asia/Kolkata", 19800, at(10, 29, 59, 90), 1},
        CrossingCase{"LocalHourEndAdelaide", "Australia/Adelaide", 37800, at(12, 29, 59, 95), 3},
        CrossingCase{"LocalHourEndNewfoundland", "America/St_Johns", -12600, at(2, 29, 59, 99), 7},
        CrossingCase{"MidnightUtc", "UTC", 0, at(23, 59, 59, 50), 5},
        CrossingCase{"MidnightKolkata", "Asia/Kolkata", 19800, at(23, 59, 59, 50), 5},
        CrossingCase{"NewYearUtc", "UTC", 0, at(23, 59, 59, 99, 9), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostClock, AReadingThatWouldRepeatTwiceWaitsForTheNextHundredth) {
    ScriptedTime::now = at(10, 0, 0, 0) + 1'000'000;
    int64_t first = read_hundredths_clock();
    // The time source has not moved. One repeat is answered at once (a hold's end and the
    // next hold's start share a hundredth); the one after sleeps until the next hundredth.
    int64_t second = read_hundredths_clock();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(ScriptedTime::sleeps.empty());
    int64_t third = read_hundredths_clock();
    EXPECT_EQ(third, first + 1);
    EXPECT_EQ(ScriptedTime::sleeps, (std::vector<int64_t>{at(10, 0, 0, 1)}));
}

TEST_F(HostClock, BackToBackHoldsLastTheirLengthEach) {
    // A hold ends at its first reading n + 1 hundredths past its start: two holds of 200 in a
    // row take 4.02 s, not 4.03, when the second starts in the hundredth the first ended in.
    ScriptedTime::now = at(10, 0, 0, 0);
    ScriptedTime::step_per_reading = 1'000;
    hold_hundredths(200);
    hold_hundredths(200);
    EXPECT_GE(ScriptedTime::now, at(10, 0, 4, 2));
    EXPECT_LT(ScriptedTime::now, at(10, 0, 4, 3));
}

TEST_F(HostClock, AHoldMakesAboutOneReadingPerHundredth) {
    // A fast machine: the source moves a microsecond per reading. Without the wait for the
    // next hundredth a 2-second hold would take two million readings.
    ScriptedTime::now = at(10, 59, 59, 0);
    ScriptedTime::step_per_reading = 1'000;
    hold_hundredths(200);
    EXPECT_GE(ScriptedTime::now, at(11, 0, 1, 1));
    EXPECT_LT(ScriptedTime::now, at(11, 0, 1, 3));
    EXPECT_LE(ScriptedTime::readings, 3 * 202);
}

// The system's clock, stepped by `step_ns` once the hold has begun (an NTP step, a user
// setting the date): the run's clock alone decides the hold.
struct SteppedSystemClock {
    static inline int64_t base = 0;
    static inline int64_t step_ns = 0;
    static int64_t read(void) { return ScriptedTime::readings > 0 ? base + step_ns : base; }
    static void sleep_until(int64_t) {}
};

class ClockSteps : public HostClock, public ::testing::WithParamInterface<int64_t> {};

TEST_P(ClockSteps, AStepOfTheSystemClockInsideAHoldChangesNothing) {
    SteppedSystemClock::base = at(10, 0, 0, 0);
    SteppedSystemClock::step_ns = GetParam();
    TimeSource system =
        use_time_source({SteppedSystemClock::read, SteppedSystemClock::sleep_until});
    ScriptedTime::now = at(10, 0, 0, 0);
    ScriptedTime::step_per_reading = 1'000;
    hold_hundredths(200);
    use_time_source(system);
    EXPECT_GE(ScriptedTime::now, at(10, 0, 2, 1));
    EXPECT_LT(ScriptedTime::now, at(10, 0, 2, 2));
}

INSTANTIATE_TEST_SUITE_P(Table, ClockSteps,
                         ::testing::Values(-10 * 1'000'000'000LL, 3600 * 1'000'000'000LL));

}  // namespace

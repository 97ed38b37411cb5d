/*
 * Checks the calendar arithmetic in two ways: against day numbers written out by hand, and against
 * the C library's conversion of the same UTC time. Random dates cover the breadth of the DOS
 * years, and a second pass covers the last second of each month in chosen years.
 */
#include "calendar.h"

#include <gtest/gtest.h>
#include <time.h>

#include <random>

namespace {

// The C library's own conversion of a UTC calendar time.
int64_t library_seconds(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so 1980-01 becomes 80 and 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return (int64_t)timegm(&t);
}

TEST(Calendar, KnownDays) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // Ten years of 365 days plus the leap days of 1972 and 1976: 3650 + 2.
    EXPECT_EQ(days_from_civil(1980, 1, 1), 3652);  // the first day DOS knows
    EXPECT_EQ(days_from_civil(2000, 2, 29), 11016);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(2100, 3, 1) - days_from_civil(2100, 2, 28), 1);  // no leap day
}

TEST(Calendar, AgreesWithTheLibraryOverDosYears) {
    // Every date DOS can hold (1980 to 2107) at random times, fixed seed.
    std::mt19937 random(1980);
    for (int i = 0; i < 20000; ++i) {
        int year = 1980 + (int)(random() % 128);
        int month = 1 + (int)(random() % 12);
        // Stopping at 28 keeps the day valid in every month; later days are left to
        // MonthEndsAndLeapYears.
        int day = 1 + (int)(random() % 28);
        int hour = (int)(random() % 24), minute = (int)(random() % 60),
            second = (int)(random() % 60);
        ASSERT_EQ(calendar_seconds(year, month, day, hour, minute, second),
                  library_seconds(year, month, day, hour, minute, second))
            << year << "-" << month << "-" << day;
    }
}

TEST(Calendar, MonthEndsAndLeapYears) {
    const int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year by the 400 rule, 2100 is none by the 100 rule, and the end of 2038 lies
    // beyond signed 32-bit seconds.
    for (int year : {1980, 1999, 2000, 2024, 2038, 2100, 2107}) {
        for (int month = 1; month <= 12; ++month) {
            int last = month_days[month - 1];
            bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            if (month == 2 && !leap) last = 28;
            EXPECT_EQ(calendar_seconds(year, month, last, 23, 59, 59),
                      library_seconds(year, month, last, 23, 59, 59));
        }
    }
}

}  // namespace

#include "calendar.h"

int32_t days_from_civil(int32_t year, uint8_t month, uint8_t day) {
    // Counted in eras of 400 years from a year that begins in March, so that the leap day
    // is the last day of its year.
    int32_t y = month <= 2 ? year - 1 : year;
    int32_t era = (y >= 0 ? y : y - 399) / 400;
    int32_t year_of_era = y - era * 400;                               // 0..399
    int32_t month_from_march = month > 2 ? month - 3 : month + 9;      // 0..11
    int32_t day_of_year = (153 * month_from_march + 2) / 5 + day - 1;  // 0..365
    int32_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

int64_t calendar_seconds(int32_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                         uint8_t second) {
    int64_t days = days_from_civil(year, month, day);
    return days * 86400 + (int32_t)hour * 3600 + (int32_t)minute * 60 + second;
}

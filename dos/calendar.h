// Seconds since 1970-01-01 00:00:00 from a calendar date and a time of day.
#ifndef WAVOR_CALENDAR_H
#define WAVOR_CALENDAR_H

#include <stdint.h>

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (negative
// before it). Month 1..12, day 1..31.
int32_t days_from_civil(int32_t year, uint8_t month, uint8_t day);

int64_t calendar_seconds(int32_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                         uint8_t second);

#endif

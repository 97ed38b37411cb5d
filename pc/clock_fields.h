// The hold timer's two readings made from one count of hundredths of a second since 1970
// (UTC), as the host and the page both keep it. Pure integer arithmetic, shared by both.
#ifndef WAVOR_CLOCK_FIELDS_H
#define WAVOR_CLOCK_FIELDS_H

#include <stdint.h>

#include "platform.h"

// Floor division, so that a reading before 1970 still splits into valid fields.
inline int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

inline int64_t calendar_seconds_of(int64_t hundredths) { return floor_div(hundredths, 100); }

inline TimeOfDay time_of_day_of(int64_t hundredths) {
    int64_t seconds = calendar_seconds_of(hundredths);
    int64_t second_of_day = seconds - floor_div(seconds, 86400) * 86400;
    TimeOfDay time;
    time.hour = (uint8_t)(second_of_day / 3600);
    time.minute = (uint8_t)(second_of_day / 60 % 60);
    time.second = (uint8_t)(second_of_day % 60);
    time.hundredths = (uint8_t)(hundredths - seconds * 100);
    return time;
}

#endif

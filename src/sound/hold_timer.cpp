#include "sound/hold_timer.h"

#include "platform.h"

int64_t read_hundredths_clock(void) {
    TimeOfDay time = read_time_of_day();
    int64_t calendar = read_calendar_seconds();
    int64_t whole_hours = calendar / 3600;
    // The hour of the time of day is not used: the hours come from the calendar alone.
    return whole_hours * 360000 + ((int64_t)time.minute * 60 + time.second) * 100 + time.hundredths;
}

void hold_hundredths(int16_t n) {
    int64_t target = read_hundredths_clock() + (int64_t)n;
    while (read_hundredths_clock() <= target) {
    }
}

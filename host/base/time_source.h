// The one source of wall-clock time for the hold timer's readings. It is the system clock
// (CLOCK_REALTIME) unless another source is put in its place, such as a scripted clock in
// tests or a clock that follows rendered audio.
#ifndef WAVOR_TIME_SOURCE_H
#define WAVOR_TIME_SOURCE_H

#include <stdint.h>

struct TimeSource {
    // Nanoseconds since 1970-01-01 00:00:00 UTC.
    int64_t (*now_ns)(void);
    // Waits until now_ns() has reached `deadline_ns`; may return early when a signal arrives.
    void (*sleep_until_ns)(int64_t deadline_ns);
};

// The system clock.
TimeSource system_time_source(void);
// Puts `source` in place of the current one; returns the one it replaces.
TimeSource use_time_source(TimeSource source);

int64_t host_time_now_ns(void);
void host_sleep_until_ns(int64_t deadline_ns);

#endif

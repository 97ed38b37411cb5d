// The true time of day: when the run began (the start of its clock) and when each event of
// the record happened. It is the system clock (CLOCK_REALTIME) unless another source is put
// in its place, such as a scripted clock in tests. Nothing the run measures reads it: that is
// the run's clock (base/run_clock.h).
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

// The host's units of time, and the clock that measures real elapsed time (for waits and
// latencies, whatever the hold timer's clock follows).
#ifndef WAVOR_TIME_UNITS_H
#define WAVOR_TIME_UNITS_H

#include <errno.h>
#include <stdint.h>
#include <time.h>

const int64_t NS_PER_SECOND = 1'000'000'000;
const int64_t NS_PER_MILLISECOND = 1'000'000;
const int64_t NS_PER_HUNDREDTH = 10'000'000;

// CLOCK_MONOTONIC in nanoseconds.
inline int64_t monotonic_ns(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * NS_PER_SECOND + now.tv_nsec;
}

// CLOCK_MONOTONIC_COARSE in nanoseconds: the monotonic clock as of the kernel's last tick (a
// few milliseconds behind it at most, never ahead), for a moment wanted only that closely,
// read far more cheaply.
inline int64_t monotonic_coarse_ns(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (int64_t)now.tv_sec * NS_PER_SECOND + now.tv_nsec;
}

// Sleeps until CLOCK_MONOTONIC reaches `deadline_ns`, through any signal.
inline void sleep_until_monotonic(int64_t deadline_ns) {
    timespec at = {(time_t)(deadline_ns / NS_PER_SECOND), (long)(deadline_ns % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

#endif

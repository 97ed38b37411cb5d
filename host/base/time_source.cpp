#include "base/time_source.h"

#include <errno.h>
#include <time.h>

#include "base/time_units.h"

namespace {

int64_t system_now_ns(void) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * NS_PER_SECOND + now.tv_nsec;
}

void system_sleep_until_ns(int64_t deadline_ns) {
    timespec deadline = {(time_t)(deadline_ns / NS_PER_SECOND),
                         (long)(deadline_ns % NS_PER_SECOND)};
    // An absolute wait on the same clock: a clock step is followed, not slept through.
    // EINTR returns at once so that the caller can handle the signal.
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &deadline, nullptr);
}

TimeSource current = {system_now_ns, system_sleep_until_ns};

}  // namespace

TimeSource system_time_source(void) { return {system_now_ns, system_sleep_until_ns}; }

TimeSource use_time_source(TimeSource source) {
    TimeSource previous = current;
    current = source;
    return previous;
}

int64_t host_time_now_ns(void) { return current.now_ns(); }
void host_sleep_until_ns(int64_t deadline_ns) { current.sleep_until_ns(deadline_ns); }

#include "base/run_clock.h"

#include "base/time_source.h"
#include "base/time_units.h"

namespace {

// Until the sound sets its own: the monotonic clock since the program first asked.
int64_t monotonic_origin_ns = -1;

int64_t monotonic_run_ns(void) {
    if (monotonic_origin_ns < 0) monotonic_origin_ns = monotonic_ns();
    return monotonic_ns() - monotonic_origin_ns;
}

int64_t monotonic_advance_to_ns(int64_t deadline_ns) {
    int64_t left = deadline_ns - monotonic_run_ns();
    return left > 0 ? left : 0;
}

RunClock current = {monotonic_run_ns, monotonic_advance_to_ns};
int64_t start_utc = INT64_MIN;  // taken at the first reading when no clock was set

}  // namespace

RunClock use_run_clock(RunClock clock, int64_t start_utc_ns) {
    RunClock previous = current;
    current = clock;
    start_utc = start_utc_ns;
    return previous;
}

int64_t run_clock_now_ns(void) { return current.now_ns(); }

int64_t run_clock_advance_to_ns(int64_t deadline_ns) { return current.advance_to_ns(deadline_ns); }

int64_t run_clock_utc_ns(void) {
    int64_t now = current.now_ns();
    if (start_utc == INT64_MIN) start_utc = host_time_now_ns() - now;
    return start_utc + now;
}

int64_t run_clock_advance_to_utc_ns(int64_t utc_ns) {
    if (start_utc == INT64_MIN) run_clock_utc_ns();
    return current.advance_to_ns(utc_ns - start_utc);
}

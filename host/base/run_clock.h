// The run's one clock. Everything the run knows about time is read from it: the hold
// timer's readings, --duration, and the record's times. It is the audio's own clock (the
// frames rendered in a render, the device's clock live, a paced clock without a device), set
// in place by the sound; it stands still while the run is suspended, so a hold resumes with
// what was left of it, and a step of the system clock changes nothing it measures.
#ifndef WAVOR_RUN_CLOCK_H
#define WAVOR_RUN_CLOCK_H

#include <stdint.h>

struct RunClock {
    // Nanoseconds of the run's time; never falls.
    int64_t (*now_ns)(void);
    // Brings the run's time to `deadline_ns` at once where it can (a render renders up to
    // it) and says how much real time is still to pass before it gets there (0: reached).
    int64_t (*advance_to_ns)(int64_t deadline_ns);
};

// Puts `clock` in place of the current one; `start_utc_ns`: the UTC time (nanoseconds since
// 1970) at which its time 0 fell. Returns the clock it replaces.
RunClock use_run_clock(RunClock clock, int64_t start_utc_ns);

int64_t run_clock_now_ns(void);
int64_t run_clock_advance_to_ns(int64_t deadline_ns);
// The UTC time at the run's start plus the run's time: what the hold timer reads.
int64_t run_clock_utc_ns(void);
// run_clock_advance_to_ns for the moment run_clock_utc_ns() reaches `utc_ns`.
int64_t run_clock_advance_to_utc_ns(int64_t utc_ns);

#endif

// The PC's timer tick on the host: channel 0 of the 8254 divides the 1,193,180 Hz clock by
// 65,536, about 18.2065 ticks a second. The tick is delivered from a thread of its own, on a
// schedule of absolute times from one fixed start, so it never drifts.
#ifndef WAVOR_TIMER_TICK_H
#define WAVOR_TIMER_TICK_H

#include <stdint.h>

#include "sound/speaker.h"

const uint32_t TIMER_TICK_CLOCKS = 65536;

// When tick number `count` is due, in nanoseconds after the schedule's start (rounded down).
int64_t timer_tick_due_ns(uint64_t count);

// Has `on_tick` called at every tick from the tick thread, starting that thread if it is not
// running. The ticks keep their phase from the first start, as the PC's timer runs on whether
// anyone listens or not.
void timer_tick_start(void (*on_tick)(void));
// Stops the ticks. Called from any other thread it returns once the tick thread has ended, so
// no call of `on_tick` is under way any more; called from `on_tick` itself, the thread ends as
// soon as that call returns.
void timer_tick_stop(void);
// Is the tick thread running?
bool timer_tick_running(void);

#endif

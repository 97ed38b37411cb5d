// The hold timer: a busy wait on the clock while the tone goes on sounding.
#ifndef WAVOR_HOLD_TIMER_H
#define WAVOR_HOLD_TIMER_H

#include <stdint.h>

// Hundredths of a second: the whole hours since 1970 from the calendar, the rest of the hour
// from the time of day, so the reading goes on rising across hours, midnight and dates.
int64_t read_hundredths_clock(void);

// Returns at the first reading more than n hundredths past the start reading (at least one
// reading is always taken after it, whatever n is). No key is looked at meanwhile.
void hold_hundredths(int16_t n);

#endif

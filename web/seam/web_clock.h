#ifndef WAVOR_WEB_CLOCK_H
#define WAVOR_WEB_CLOCK_H

// The hundredth the program last read from the clock; -1 before the first reading.
double last_clock_reading(void);

#endif

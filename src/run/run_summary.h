// The last page before the tone: settings and estimated length of a sweep, or the key layout.
#ifndef WAVOR_RUN_SUMMARY_H
#define WAVOR_RUN_SUMMARY_H

#include <stdint.h>

#include "run/run_settings.h"

// The estimated length of a sweep in seconds, in the integer widths the summary prints it
// with (negative for a negative count).
int32_t estimated_sweep_seconds(uint32_t begin, uint32_t ending, uint32_t inc, int16_t hold,
                                int16_t cnt);

// Shows the summary of a run from the DOS words and returns the key read at its prompt.
uint16_t show_run_summary(ToneMode mode, bool up, int16_t hold, int16_t cnt, uint16_t start,
                          uint32_t begin, uint32_t ending, uint32_t inc);

// The same for any settings: those given to the hundredth (`exact`) are shown as given, with
// the ranges they can be given within and the sweep's own length as its estimate.
uint16_t show_summary_of(const RunSettings& settings);

#endif

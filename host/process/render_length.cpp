/*
 * The shorter of two limits, the sweep's length and the requested duration, where zero on either
 * side stands for no limit.
 */
#include "process/render_length.h"

#include "base/time_units.h"
#include "run/sweep.h"

int64_t expected_render_ns(const RunSettings& settings, int64_t duration_ns) {
    int64_t sweep_ns = 0;
    if (settings.mode == AutomaticMode && settings.begin + settings.inc <= settings.ending) {
        // Widening first keeps the product in 64 bits.
        sweep_ns = (int64_t)sweep_holds(settings) * (settings.hold + 1) * NS_PER_HUNDREDTH;
    }
    if (sweep_ns == 0) return duration_ns;
    if (duration_ns == 0) return sweep_ns;
    return duration_ns < sweep_ns ? duration_ns : sweep_ns;
}

#include "process/render_length.h"

#include "base/time_units.h"

namespace {

// The holds a sweep makes before its count runs out (0: it never does), counted as the sweep
// itself moves: one hold, then one step, a turn at each end spending one of the count.
int64_t sweep_holds(const RunSettings& settings) {
    if (settings.cnt < 0) return 0;
    int32_t position = settings.start;
    int16_t cnt = settings.cnt;
    bool up = settings.up;
    const int32_t step = (int32_t)settings.inc;
    for (int64_t holds = 1;; ++holds) {
        int32_t next = up ? position + step : position - step;
        int32_t current = next;
        if (next < (int32_t)settings.begin) {
            current = (int32_t)(settings.begin + settings.inc);
            up = true;
            if (cnt > 0) --cnt;
        }
        if (next > (int32_t)settings.ending) {
            current = (int32_t)(settings.ending - settings.inc);
            up = false;
            if (cnt > 0) --cnt;
        }
        if (cnt == 0) return holds;
        position = current;
    }
}

}  // namespace

int64_t expected_render_ns(const RunSettings& settings, int64_t duration_ns) {
    int64_t sweep_ns = 0;
    if (settings.mode == AutomaticMode && settings.begin + settings.inc <= settings.ending) {
        sweep_ns = sweep_holds(settings) * (settings.hold + 1) * NS_PER_HUNDREDTH;
    }
    if (sweep_ns == 0) return duration_ns;
    if (duration_ns == 0) return sweep_ns;
    return duration_ns < sweep_ns ? duration_ns : sweep_ns;
}

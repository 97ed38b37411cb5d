// How long a render's sound will be, for its progress line: --duration, or the sweep's own
// length when that is shorter. The program holds each tone until the first clock reading past
// its hold, a hundredth more than asked; the length is counted so.
#ifndef WAVOR_RENDER_LENGTH_H
#define WAVOR_RENDER_LENGTH_H

#include <stdint.h>

#include "run/run_settings.h"

// Nanoseconds of sound, or 0 when the run has no length of its own (a keyboard tone, a sweep
// whose count never runs out) and no `duration_ns` either.
int64_t expected_render_ns(const RunSettings& settings, int64_t duration_ns);

#endif

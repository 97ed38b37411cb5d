// The automatic sweep: one step at every poll point of the tone loop in AutomaticMode.
#ifndef WAVOR_SWEEP_H
#define WAVOR_SWEEP_H

#include "run/run_settings.h"
#include "run/tone_state.h"

enum SweepResult : uint8_t { SweepGoesOn, SweepEnded };

// Holds the current tone, moves from the sweep's own position, turns at the ends, counts the
// turns and starts the tone it chose. SweepEnded: the count is used up, the speaker is off and
// the screen scrolled clear.
SweepResult sweep_step(ToneLoopState& state, const RunSettings& settings);

#endif

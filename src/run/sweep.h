// The automatic sweep: one step at every poll point of the tone loop in AutomaticMode.
#ifndef WAVOR_SWEEP_H
#define WAVOR_SWEEP_H

#include <stdint.h>

#include "run/run_settings.h"
#include "run/tone_state.h"

enum SweepResult : uint8_t { SweepGoesOn, SweepEnded };

// Where one move takes the sweep.
struct SweepMove {
    uint16_t tone;  // the tone it chose (at an end, the one a step inside it)
    bool up;        // the direction after it
    int16_t cnt;    // the pass count left after it (a turn spends one, while any is left)
    bool turned;    // it passed an end and turned
};

// One move from the sweep's own `position` by `inc` in its direction; past either end of
// `begin`..`ending` the sweep turns and lands one step inside the end it passed.
SweepMove next_sweep_move(int32_t position, bool up, int16_t cnt, const RunSettings& settings);

// The holds a sweep makes before its count is used up, as its moves give them; 0 for a sweep
// whose count never runs out (a negative one).
uint32_t sweep_holds(const RunSettings& settings);

// Holds the current tone, moves from the sweep's own position, turns at the ends, counts the
// turns and starts the tone it chose. SweepEnded: the count is used up, the speaker is off and
// the screen scrolled clear.
SweepResult sweep_step(ToneLoopState& state, const RunSettings& settings);

#endif

// The working state of a sounding run, shared by the tone loop and the sweep that steps it.
#ifndef WAVOR_TONE_STATE_H
#define WAVOR_TONE_STATE_H

#include <stdint.h>

#include "run/run_settings.h"

// The loop's working state, initialised from the settings.
struct ToneLoopState {
    uint16_t current;  // Centihertz: the tone sounding or about to sound
    int32_t position;  // the last tone the sweep itself chose
    uint16_t key;      // the key that interrupted the tone most recently
    bool extended;     // it was the second code of an extended key
    int16_t cnt;       // pass count left
    bool up;           // sweep direction
};

ToneLoopState initial_tone_loop_state(const RunSettings& settings);

#endif

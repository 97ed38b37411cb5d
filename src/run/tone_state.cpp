/*
 * Builds the state a run starts from: the sweep's position equals the sounding tone, and no key
 * has been read.
 */
#include "run/tone_state.h"

ToneLoopState initial_tone_loop_state(const RunSettings& settings) {
    ToneLoopState state;
    state.current = settings.start;
    state.position = settings.start;
    state.key = 0;
    state.extended = false;
    state.cnt = settings.cnt;
    state.up = settings.up;
    return state;
}

// Tells the platform what just happened to the tone (see tone_event in platform.h).
#ifndef WAVOR_TONE_RECORD_H
#define WAVOR_TONE_RECORD_H

#include <stdint.h>

#include "platform.h"
#include "run/tone_state.h"

// `tone`: the tone now sounding, or for a stop the one that was; `sweeping`: the sweep's count
// applies (AutomaticMode).
void record_tone(ToneEventKind kind, const ToneLoopState& state, uint16_t tone, bool sweeping);

#endif

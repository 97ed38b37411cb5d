// The tone loop: one tone sounding, a report line at every (re)start, ten retuning keys, Esc.
#ifndef WAVOR_TONE_LOOP_H
#define WAVOR_TONE_LOOP_H

#include <stdint.h>

#include "run/run_settings.h"

// The loop's working state, initialised from the settings.
struct ToneLoopState {
    uint16_t current;  // Centihertz: the tone sounding or about to sound
    int32_t position;  // the last tone the sweep itself chose
    uint16_t key;      // the key that interrupted the tone most recently
    int16_t cnt;       // pass count left
    bool up;           // sweep direction
};

ToneLoopState initial_tone_loop_state(const RunSettings& settings);

// "Frequency requested= ... Hz,  Frequency calculated= ... Hz\n" for `current`.
void print_report_line(uint16_t current);

// The tone after a retuning key; a key outside the table, or one refused because it would
// leave 18.21..655.35 Hz, leaves the tone as it is.
uint16_t apply_tuning_key(uint16_t current, uint16_t key);

// Runs until Esc or the end of the sweep; the speaker is off when it returns 0.
int16_t run_tone_loop(const RunSettings& settings);

#endif

// The tone loop: one tone sounding, a report line at every (re)start, ten retuning keys, Esc.
#ifndef WAVOR_TONE_LOOP_H
#define WAVOR_TONE_LOOP_H

#include <stdint.h>

#include "run/run_settings.h"

// The tone after a retuning key; a key outside the table, or one refused because it would
// leave 18.21..655.35 Hz, leaves the tone as it is.
uint16_t apply_tuning_key(uint16_t current, uint16_t key);
// One of the ten letter keys (either case) that retune the tone.
bool is_tuning_key(uint16_t key);

// Runs until Esc or the end of the sweep; the speaker is off when it returns 0.
int16_t run_tone_loop(const RunSettings& settings);

#endif

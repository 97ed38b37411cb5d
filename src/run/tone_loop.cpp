#include "run/tone_loop.h"

#include "console/console.h"
#include "platform.h"
#include "run/report_line.h"
#include "run/sweep.h"
#include "run/tone_record.h"
#include "run/tone_state.h"
#include "sound/speaker.h"

// One row of the key table: the change, and the bound the tone must be strictly beyond.
struct TuningKey {
    char upper;
    char lower;
    int32_t change;
    uint16_t bound;  // up keys act below it, down keys above it
};

static const TuningKey TUNING_KEYS[] = {
    {'Q', 'q', +10000, 55535}, {'W', 'w', +1000, 64535}, {'E', 'e', +100, 65435},
    {'R', 'r', +10, 65525},    {'T', 't', +1, 65535},    {'Z', 'z', -10000, 11820},
    {'X', 'x', -1000, 2820},   {'C', 'c', -100, 1920},   {'V', 'v', -10, 1830},
    {'B', 'b', -1, 1821},
};

uint16_t apply_tuning_key(uint16_t current, uint16_t key) {
    for (const TuningKey& row : TUNING_KEYS) {
        if (key != (uint8_t)row.upper && key != (uint8_t)row.lower) continue;
        bool allowed = row.change > 0 ? current < row.bound : current > row.bound;
        return allowed ? (uint16_t)(current + row.change) : current;
    }
    return current;
}

bool is_tuning_key(uint16_t key) {
    for (const TuningKey& row : TUNING_KEYS) {
        if (key == (uint8_t)row.upper || key == (uint8_t)row.lower) return true;
    }
    return false;
}

static void start_tone(const ToneLoopState& state, ToneEventKind kind, bool sweeping) {
    // The report comes before the speaker is reprogrammed.
    print_report_line(state.current);
    speaker_set_frequency(state.current);
    speaker_on();
    record_tone(kind, state, state.current, sweeping);
}

int16_t run_tone_loop(const RunSettings& settings) {
    ToneLoopState state = initial_tone_loop_state(settings);
    console_text(CLEAR_24);
    // Drops what is left in the keyboard, such as the second half of an extended key that
    // closed the summary.
    while (key_waiting()) key_read();
    for (ToneEventKind kind = ToneEventStart;; kind = ToneEventRetune) {
        start_tone(state, kind, settings.mode == AutomaticMode);
        for (;;) {
            if (settings.mode == AutomaticMode && sweep_step(state, settings) == SweepEnded) {
                return 0;
            }
            if (key_waiting()) break;
        }
        speaker_off();
        // Keys typed faster than the loop reads them collapse into the last; an extended key
        // thereby acts as its second code (and is recorded as an extended key).
        state.key = key_read();
        state.extended = false;
        while (key_waiting()) {
            state.extended = state.key == 0;
            state.key = key_read();
        }
        if (state.key == ESC) {
            speaker_off();
            record_tone(ToneEventEsc, state, state.current, settings.mode == AutomaticMode);
            console_text(CLEAR_24);
            return 0;
        }
        state.current = apply_tuning_key(state.current, state.key);
    }
}

#include "run/sweep.h"

#include "console/console.h"
#include "contract.h"
#include "run/report_line.h"
#include "run/tone_record.h"
#include "sound/hold_timer.h"
#include "sound/speaker.h"

SweepResult sweep_step(ToneLoopState& state, const RunSettings& settings) {
    CONTRACT(settings.begin + settings.inc <= settings.ending,
             "check_increment lets no sweep start whose step is larger than its span");
    hold_hundredths(settings.hold);
    uint16_t sounding = state.current;

    // Moving from `position`, not `current`, keeps a retuning key from shifting the sweep.
    // The ends never exceed 65500 and a step 10000, so the signed arithmetic cannot overflow;
    // a downward move may go below zero, which is below `begin` like any other value.
    int32_t step = (int32_t)settings.inc;
    int32_t next = state.up ? state.position + step : state.position - step;
    state.current = (uint16_t)next;
    bool turned = next < (int32_t)settings.begin || next > (int32_t)settings.ending;
    if (next < (int32_t)settings.begin) {
        state.current = (uint16_t)(settings.begin + settings.inc);
        state.up = true;
        if (state.cnt > 0) --state.cnt;
    }
    if (next > (int32_t)settings.ending) {
        state.current = (uint16_t)(settings.ending - settings.inc);
        state.up = false;
        if (state.cnt > 0) --state.cnt;
    }
    // Tested after every move: /C:0 ends after the first hold. The tone a turn chose is not
    // sounded.
    if (state.cnt == 0) {
        speaker_off();
        record_tone(ToneEventSweepEnd, state, sounding, true);
        console_text(CLEAR_24);
        return SweepEnded;
    }
    state.position = state.current;

    // Here the speaker is reprogrammed before the report is printed.
    speaker_off();
    speaker_set_frequency(state.current);
    speaker_on();
    record_tone(turned ? ToneEventTurn : ToneEventStep, state, state.current, true);
    print_report_line(state.current);
    return SweepGoesOn;
}

#include "run/sweep.h"

#include "console/console.h"
#include "contract.h"
#include "run/report_line.h"
#include "run/tone_record.h"
#include "sound/hold_timer.h"
#include "sound/speaker.h"

SweepMove next_sweep_move(int32_t position, bool up, int16_t cnt, const RunSettings& settings) {
    CONTRACT(settings.begin + settings.inc <= settings.ending,
             "check_increment lets no sweep start whose step is larger than its span");
    // The ends never exceed 65535 and a step the span, so the signed arithmetic cannot
    // overflow; a downward move may go below zero, which is below `begin` like any other value.
    int32_t step = (int32_t)settings.inc;
    int32_t next = up ? position + step : position - step;
    SweepMove move = {(uint16_t)next, up, cnt, false};
    if (next < (int32_t)settings.begin) {
        move.tone = (uint16_t)(settings.begin + settings.inc);
        move.up = true;
        move.turned = true;
    }
    if (next > (int32_t)settings.ending) {
        move.tone = (uint16_t)(settings.ending - settings.inc);
        move.up = false;
        move.turned = true;
    }
    if (move.turned && move.cnt > 0) --move.cnt;
    return move;
}

uint32_t sweep_holds(const RunSettings& settings) {
    if (settings.cnt < 0) return 0;
    // From its first turn on, every pass is as long as the one before: each starts a step
    // inside one end and moves by the same steps until it passes the other. So the sweep is
    // walked to its second turn at most, however large its count, and the rest counted.
    int32_t position = settings.start;
    bool up = settings.up;
    int16_t cnt = settings.cnt;
    uint32_t turned_at[2];
    int turns = 0;
    for (uint32_t holds = 1; turns < 2; ++holds) {
        SweepMove move = next_sweep_move(position, up, cnt, settings);
        if (move.cnt == 0) return holds;
        if (move.turned) turned_at[turns++] = holds;
        position = move.tone;
        up = move.up;
        cnt = move.cnt;
    }
    // The run ends at the turn that uses up the count, `cnt` passes on.
    return turned_at[1] + (uint32_t)cnt * (turned_at[1] - turned_at[0]);
}

SweepResult sweep_step(ToneLoopState& state, const RunSettings& settings) {
    hold_hundredths(settings.hold);
    uint16_t sounding = state.current;

    // Moving from `position`, not `current`, keeps a retuning key from shifting the sweep.
    SweepMove move = next_sweep_move(state.position, state.up, state.cnt, settings);
    state.current = move.tone;
    state.up = move.up;
    state.cnt = move.cnt;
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
    record_tone(move.turned ? ToneEventTurn : ToneEventStep, state, state.current, true);
    print_report_line(state.current);
    return SweepGoesOn;
}

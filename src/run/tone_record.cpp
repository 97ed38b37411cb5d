/*
 * Packs one change of the tone into an event for the platform, blanking the key or the count where
 * it does not apply.
 */
#include "run/tone_record.h"

#include "sound/speaker.h"

void record_tone(ToneEventKind kind, const ToneLoopState& state, uint16_t tone, bool sweeping) {
    bool by_key = kind == ToneEventRetune || kind == ToneEventEsc;
    uint16_t key = state.extended ? (uint16_t)(EXTENDED_KEY | state.key) : state.key;
    // The divisor is worked out again from `tone`, not read back from the timer.
    ToneEvent event = {kind, by_key ? key : (uint16_t)0, tone,
                       (uint16_t)freq_to_divisor(tone), sweeping ? state.cnt : (int16_t)-1};
    tone_event(&event);
}

// The core's tone events, placed on the audio clock: a tone is heard from the write that
// opened the gate, a stop from the write that closed it.
#include "base/run_end.h"
#include "platform.h"
#include "playback/sound.h"
#include "record/run_record.h"
#include "seam/ports.h"
#include "seam/scripted_keys.h"

extern "C" void tone_event(const ToneEvent* event) {
    switch (event->kind) {
        case ToneEventEsc: {
            StopCause why = scripted_esc_given() ? StopCause::Duration : StopCause::Esc;
            // The user's Esc ends the run now: nothing after it waits on a reader that takes
            // nothing.
            if (why == StopCause::Esc) note_run_end_cause(why);
            sound_stop_recording();
            run_record_stop(*event, gate_closed_clock(), why);
            break;
        }
        case ToneEventSweepEnd:
            sound_stop_recording();
            run_record_stop(*event, gate_closed_clock(), StopCause::SweepEnd);
            break;
        default: run_record_tone(*event, gate_opened_clock(), gate_closed_clock()); break;
    }
}

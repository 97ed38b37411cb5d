// The core's tone events, placed on the audio clock: a tone is heard from the write that
// opened the gate, a stop from the write that closed it.
#include "platform.h"
#include "record/run_record.h"
#include "seam/ports.h"
#include "seam/scripted_keys.h"

extern "C" void tone_event(const ToneEvent* event) {
    switch (event->kind) {
        case ToneEventEsc:
            run_record_stop(*event, gate_closed_clock(),
                            scripted_esc_given() ? StopCause::Duration : StopCause::Esc);
            break;
        case ToneEventSweepEnd:
            run_record_stop(*event, gate_closed_clock(), StopCause::SweepEnd);
            break;
        default: run_record_tone(*event, gate_opened_clock(), gate_closed_clock()); break;
    }
}

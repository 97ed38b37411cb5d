/*
 * Passes on what the sound side has noticed since the last call, writing each event as a row of
 * the run's record.
 */
#include "seam/underrun_notes.h"

#include <stdint.h>

#include "base/report.h"
#include "playback/sound.h"
#include "record/run_record.h"

void note_underruns(void) {
    if (sound_device_lost()) {
        report_error("the sound device went away; the run goes on without sound");
        run_record_note(RowEvent::DeviceLost, "the sound device went away");
    }
    if (sound_device_back()) {
        report_error("the sound device is back");
        run_record_note(RowEvent::DeviceBack, "the sound device is back");
    }
    // One row for each underrun: a count of three gives three.
    for (uint64_t n = sound_new_underruns(); n > 0; --n)
        run_record_note(RowEvent::Underrun, "the sound device ran dry");
}

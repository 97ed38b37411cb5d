#include "seam/underrun_notes.h"

#include <stdint.h>

#include "playback/sound.h"
#include "record/run_record.h"

void note_underruns(void) {
    for (uint64_t n = sound_new_underruns(); n > 0; --n)
        run_record_note(RowEvent::Underrun, "the sound device ran dry");
}

// The hold timer's two clock readings, both taken from one reading of the time source:
// read_time_of_day takes the reading and keeps it, read_calendar_seconds answers from the
// kept one, so the pair never straddles a second or an hour. The time of day is UTC: its
// hours then change at the same moments as the calendar's, whatever the local zone's offset
// (a half-hour zone would otherwise put a hold that crosses a local hour an hour off).

#include "pc/clock_fields.h"
#include "base/signals.h"
#include "base/time_source.h"
#include "base/time_units.h"
#include "platform.h"
#include "seam/keyboard.h"
#include "seam/render_progress.h"
#include "seam/underrun_notes.h"

namespace {

bool have_reading = false;
int64_t kept_hundredths = 0;  // the last reading, in hundredths of a second since 1970
bool repeated = false;        // the kept reading has already been answered twice

void take_reading(void) {
    answer_next_key_test_at_once();
    note_underruns();
    int64_t hundredths = floor_div(host_time_now_ns(), NS_PER_HUNDREDTH);
    if (have_reading && hundredths == kept_hundredths) {
        if (!repeated) {
            // One repeat is answered at once: the reading that ends a hold and the one that
            // starts the next fall in the same hundredth on a PC too, and waiting here would
            // lengthen every hold by a hundredth.
            repeated = true;
            return;
        }
        // The clock has not moved since the last readings: wait for its next hundredth
        // instead of answering the same again, so that a hold polls a hundred times a
        // second rather than millions.
        host_sleep_until_ns((kept_hundredths + 1) * NS_PER_HUNDREDTH);
        render_progress_tick();
        handle_pending_signals();
        hundredths = floor_div(host_time_now_ns(), NS_PER_HUNDREDTH);
    }
    repeated = hundredths == kept_hundredths && have_reading;
    kept_hundredths = hundredths;
    have_reading = true;
}

}  // namespace

extern "C" TimeOfDay read_time_of_day(void) {
    take_reading();
    return time_of_day_of(kept_hundredths);
}

extern "C" int64_t read_calendar_seconds(void) {
    if (!have_reading) take_reading();
    return calendar_seconds_of(kept_hundredths);
}

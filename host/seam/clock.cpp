// The hold timer's two clock readings, both taken from one reading of the run's clock (the
// UTC time at the run's start plus the run's own time): read_time_of_day takes the reading
// and keeps it, read_calendar_seconds answers from the kept one, so the pair never straddles
// a second or an hour. A step of the system clock, or a suspend, changes no hold. The time of
// day is UTC: its hours then change at the same moments as the calendar's, whatever the
// local zone's offset (a half-hour zone would otherwise put a hold that crosses a local hour
// an hour off).

#include "base/run_clock.h"
#include "base/signals.h"
#include "base/time_units.h"
#include "pc/clock_fields.h"
#include "platform.h"
#include "seam/keyboard.h"
#include "seam/render_progress.h"
#include "seam/underrun_notes.h"

namespace {

bool have_reading = false;
int64_t kept_hundredths = 0;  // the last reading, in hundredths of a second since 1970
bool repeated = false;        // the kept reading has already been answered twice

int64_t hundredths_now(void) { return floor_div(run_clock_utc_ns(), NS_PER_HUNDREDTH); }

void take_reading(void) {
    answer_next_key_test_at_once();
    note_underruns();
    int64_t hundredths = hundredths_now();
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
        // second rather than millions. Keys that arrive meanwhile are taken in as they come.
        int64_t left_ns = run_clock_advance_to_utc_ns((kept_hundredths + 1) * NS_PER_HUNDREDTH);
        if (left_ns > 0) wait_for_input_ns(left_ns);
        render_progress_tick();
        handle_pending_signals();
        hundredths = hundredths_now();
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

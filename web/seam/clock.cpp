// The hold timer's clock readings on the page, taken from the sound's own clock as in an
// offline render: the program sees every hundredth in turn, each when its moment in the audio
// stream has come, so a hold of n hundredths lasts exactly n hundredths of the sound it makes.
// As on the host, a reading repeats the last one once at once (the reading that ends a hold
// and the one that starts the next fall in the same hundredth) and otherwise waits for the
// next hundredth, giving the page its turn.
#include "pc/clock_fields.h"
#include "page_imports.h"
#include "platform.h"
#include "seam/pacing.h"
#include "seam/web_clock.h"

namespace {

bool have_reading = false;
int64_t kept_hundredths = 0;  // the last reading, in hundredths of a second since 1970
bool repeated = false;        // the kept reading has already been answered twice

void take_reading(void) {
    answer_next_key_test_at_once();
    if (!have_reading) {
        kept_hundredths = (int64_t)page_hundredths_due();
        have_reading = true;
        return;
    }
    if (!repeated) {
        repeated = true;
        return;
    }
    int64_t next = kept_hundredths + 1;
    if ((int64_t)page_hundredths_due() < next) {
        page_wait_for_hundredth((double)next);
        raise_due_ticks();
    }
    kept_hundredths = next;
    repeated = false;
}

}  // namespace

double last_clock_reading(void) { return have_reading ? (double)kept_hundredths : -1.0; }

extern "C" TimeOfDay read_time_of_day(void) {
    take_reading();
    return time_of_day_of(kept_hundredths);
}

extern "C" int64_t read_calendar_seconds(void) {
    if (!have_reading) take_reading();
    return calendar_seconds_of(kept_hundredths);
}

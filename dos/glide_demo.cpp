// GLIDE.COM, a test program that is not shipped: A4 for a second, the core's glide of an octave
// up to A5 (one step per timer tick through its hook on interrupt 1Ch), A5 for a second,
// silence, and back to DOS, saying whether the old 1Ch vector is in place again.
#include "console/console.h"
#include "platform.h"
#include "sound/glide.h"
#include "sound/hold_timer.h"
#include "sound/notes.h"
#include "sound/speaker.h"

extern "C" int16_t program_start(void) {
    InterruptVector before = get_interrupt_vector(TIMER_TICK_INTERRUPT);
    speaker_play_note(69);  // A4
    speaker_on();
    hold_hundredths(100);
    speaker_glide(69, 81, 10);  // to A5
    hold_hundredths(100);
    speaker_off();
    bool restored = get_interrupt_vector(TIMER_TICK_INTERRUPT) == before;
    console_text(restored ? "glide done, tick vector restored\n"
                          : "glide done, tick vector NOT restored\n");
    return restored ? 0 : 3;
}

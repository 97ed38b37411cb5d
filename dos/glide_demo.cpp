// GLIDE.COM, a test program that is not shipped: A4 for a second, a glide of an octave up to
// A5 one step per timer tick through a hook on interrupt 1Ch, A5 for a second, silence, and
// back to DOS, saying whether the old 1Ch vector is in place again.
#include "console/console.h"
#include "platform.h"
#include "sound/hold_timer.h"
#include "sound/speaker.h"

namespace {
const uint8_t USER_TIMER_TICK = 0x1C;
}

// Until the core has its glide, the same divisors are loaded here, one per tick counted by a
// hook of this program's own: the interrupt entries are exercised just the same.
#if __has_include("sound/glide.h")
#include "sound/glide.h"
#include "sound/notes.h"

static void play_glide(void) {
    speaker_play_note(69);  // A4
    speaker_on();
    hold_hundredths(100);
    speaker_glide(69, 81, 10);  // to A5
}
#else
namespace {

InterruptVector saved_tick;
uint16_t ticks;

void count_tick(void) {
    __atomic_store_n(&ticks, (uint16_t)(__atomic_load_n(&ticks, __ATOMIC_RELAXED) + 1),
                     __ATOMIC_RELAXED);
}

void wait_for_tick(void) {
    uint16_t start = __atomic_load_n(&ticks, __ATOMIC_RELAXED);
    while (__atomic_load_n(&ticks, __ATOMIC_RELAXED) == start) {
    }
}

}  // namespace

static void play_glide(void) {
    speaker_set_divisor(2711);  // A4
    speaker_on();
    hold_hundredths(100);
    saved_tick = get_interrupt_vector(USER_TIMER_TICK);
    set_interrupt_vector(USER_TIMER_TICK, interrupt_entry(count_tick, &saved_tick));
    for (int32_t divisor = 2711 - 135; divisor > 1355; divisor -= 135) {
        wait_for_tick();
        speaker_set_divisor((uint16_t)divisor);
    }
    wait_for_tick();
    speaker_set_divisor(1355);  // A5
    set_interrupt_vector(USER_TIMER_TICK, saved_tick);
}
#endif

extern "C" int16_t program_start(void) {
    InterruptVector before = get_interrupt_vector(USER_TIMER_TICK);
    play_glide();
    hold_hundredths(100);
    speaker_off();
    bool restored = get_interrupt_vector(USER_TIMER_TICK) == before;
    console_text(restored ? "glide done, tick vector restored\n"
                          : "glide done, tick vector NOT restored\n");
    return restored ? 0 : 3;
}

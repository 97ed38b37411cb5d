// GLIDE.COM, a test program that is not shipped: A4 for a second, then a rise of an octave one
// step per timer tick through a hook on interrupt 1Ch, A5 for a second, silence, and back to
// DOS with the old vector in place.
#include "console/console.h"
#include "platform.h"
#include "sound/hold_timer.h"
#include "sound/speaker.h"

namespace {

const uint8_t USER_TIMER_TICK = 0x1C;

InterruptVector saved_tick;
uint16_t ticks;

void count_tick(void) { __atomic_store_n(&ticks, (uint16_t)(ticks + 1), __ATOMIC_RELAXED); }

void wait_ticks(uint16_t count) {
    uint16_t start = __atomic_load_n(&ticks, __ATOMIC_RELAXED);
    while ((uint16_t)(__atomic_load_n(&ticks, __ATOMIC_RELAXED) - start) < count) {
    }
}

}  // namespace

extern "C" int16_t program_start(void) {
    saved_tick = get_interrupt_vector(USER_TIMER_TICK);
    set_interrupt_vector(USER_TIMER_TICK, interrupt_entry(count_tick, &saved_tick));
    speaker_set_divisor(2711);  // A4, 440 Hz
    speaker_on();
    wait_ticks(18);
    // The divisors of a glide from A4 to A5 in ten steps, one per tick.
    for (uint16_t divisor = 2711 - 135; divisor > 1355; divisor -= 135) {
        wait_ticks(1);
        speaker_set_divisor(divisor);
    }
    wait_ticks(1);
    speaker_set_divisor(1355);  // A5
    wait_ticks(18);
    speaker_off();
    set_interrupt_vector(USER_TIMER_TICK, saved_tick);
    bool restored = get_interrupt_vector(USER_TIMER_TICK) == saved_tick;
    console_print("glide done, ticks %d, vector %s\n", (int)ticks,
                  restored ? "restored" : "NOT restored");
    return restored ? 0 : 3;
}

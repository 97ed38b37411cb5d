#include "sound/glide.h"

#include "sound/notes.h"
#include "sound/speaker.h"

int16_t glide_current = 0;
int16_t glide_target = 0;
int16_t glide_step = 0;

// Kept with the hook: the entry jumps through it after the interrupted program's state is back.
InterruptVector saved_tick_vector = 0;

// Divisors run from 95 (note 127) to 65023 (note 14), so as signed words those of notes 14..25
// would sort below those of notes 26..127, and a glide across that boundary would run the
// wrong way round through divisor 0, or stop at once without loading its target. The words
// stay 16 bits, but every comparison and sum treats them as unsigned divisors widened to 32
// bits; among notes 26..127, or among 14..25, that gives exactly the signed results.
static int32_t read_divisor(const int16_t* word) {
    return (uint16_t)__atomic_load_n(word, __ATOMIC_RELAXED);
}

static void write_divisor(int16_t* word, int32_t divisor) {
    __atomic_store_n(word, (int16_t)(uint16_t)divisor, __ATOMIC_RELAXED);
}

void tick_glide_handler_rising(void) {
    int32_t current = read_divisor(&glide_current);
    int32_t target = read_divisor(&glide_target);
    if (current >= target) {
        // Reached (a tick before the vector is back): nothing to load, the tick is passed on.
        write_divisor(&glide_current, target);
        return;
    }
    int32_t next = current + __atomic_load_n(&glide_step, __ATOMIC_RELAXED);
    if (next >= target) next = target;
    write_divisor(&glide_current, next);
    speaker_set_divisor((uint16_t)next);
}

void tick_glide_handler_falling(void) {
    int32_t current = read_divisor(&glide_current);
    int32_t target = read_divisor(&glide_target);
    if (current <= target) {
        write_divisor(&glide_current, target);
        return;
    }
    int32_t next = current + __atomic_load_n(&glide_step, __ATOMIC_RELAXED);
    if (next <= target) next = target;
    write_divisor(&glide_current, next);
    speaker_set_divisor((uint16_t)next);
}

void speaker_glide(int16_t from, int16_t to, int16_t steps) {
    if (steps <= 0) {
        speaker_play_note(to);
        return;
    }
    int32_t start = note_channel2_divisor(from);
    int32_t target = note_channel2_divisor(to);
    int32_t step = (target - start) / steps;  // truncates toward zero
    if (step == 0) step = target >= start ? 1 : -1;
    // Only a single step over more than half the divisor range (steps 1, between a note of
    // 14..25 and one far above it) does not fit the word; it is cut to the largest that does,
    // so that glide takes two ticks instead of one. The hook never passes the target anyway.
    if (step > INT16_MAX) step = INT16_MAX;
    if (step < -INT16_MAX) step = -INT16_MAX;

    write_divisor(&glide_current, start);
    write_divisor(&glide_target, target);
    __atomic_store_n(&glide_step, (int16_t)step, __ATOMIC_RELAXED);
    __atomic_store_n(&saved_tick_vector, get_interrupt_vector(TIMER_TICK_INTERRUPT),
                     __ATOMIC_RELAXED);

    InterruptBody hook = step > 0 ? tick_glide_handler_rising : tick_glide_handler_falling;
    set_interrupt_vector(TIMER_TICK_INTERRUPT, interrupt_entry(hook, &saved_tick_vector));

    // Both words are read afresh on every pass: the hook changes glide_current behind our back.
    while (__atomic_load_n(&glide_current, __ATOMIC_RELAXED) !=
           __atomic_load_n(&glide_target, __ATOMIC_RELAXED)) {
    }

    set_interrupt_vector(TIMER_TICK_INTERRUPT,
                         __atomic_load_n(&saved_tick_vector, __ATOMIC_RELAXED));
}

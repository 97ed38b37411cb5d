// The glide: channel 2 slides from one note's divisor to another's, one step per user timer
// tick (interrupt 1Ch, about 18.2 times a second), moved by a hook on that interrupt while
// speaker_glide waits for it. The gate is not touched.
#ifndef WAVOR_GLIDE_H
#define WAVOR_GLIDE_H

#include <stdint.h>

#include "platform.h"

// The user timer tick, raised by the BIOS at every tick of the system timer.
const uint8_t TIMER_TICK_INTERRUPT = 0x1C;

// The glide words, shared by speaker_glide and the hook. Each is read and written by one
// indivisible 16-bit access (relaxed atomics), never under a lock. They hold divisors (16-bit
// patterns; divisors of 32768 and above read as negative numbers here, so the hook and the
// glide compare them as unsigned values).
//   glide_current: the divisor reached: the starting note's until the first tick, then the one
//                  last loaded. Written by speaker_glide before the hook is installed, then
//                  only by the hook.
//   glide_target:  the divisor the glide ends on.
//   glide_step:    what the hook adds to glide_current at each tick; never 0 during a glide.
extern int16_t glide_current;
extern int16_t glide_target;
extern int16_t glide_step;
// The 1Ch handler from before the glide. The hook's entry passes every tick on to whatever
// this holds when the tick arrives.
extern InterruptVector saved_tick_vector;

// Slides channel 2 from note `from` to note `to` in about `steps` ticks and returns once the
// target's divisor is loaded and the previous 1Ch handler is back. The starting divisor itself
// is not loaded: the first tick loads it plus one step. steps <= 0 loads the target at once and
// installs nothing.
void speaker_glide(int16_t from, int16_t to, int16_t steps);

// The hook's two bodies, entered (through interrupt_entry) at every tick during a glide: one
// for a rising divisor (falling pitch), one for a falling divisor (rising pitch). Each moves
// glide_current one step towards glide_target, never past it, and loads it into channel 2.
void tick_glide_handler_rising(void);
void tick_glide_handler_falling(void);

#endif

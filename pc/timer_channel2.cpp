/*
 * Turns a complete count into the start of a square wave or a reload at the next edge.
 */
#include "pc/timer_channel2.h"

TimerChannel2::TimerChannel2(uint8_t port61) : port61_(port61) { update_level(); }

void TimerChannel2::count_complete(uint32_t n) {
    if (bcd_) {
        // One decimal digit per nibble: 0x1234 gives 1234.
        n = (n >> 12 & 0xF) * 1000 + (n >> 8 & 0xF) * 100 + (n >> 4 & 0xF) * 10 + (n & 0xF);
        if (n == 0) n = 10000;
    } else if (n == 0) {
        n = 65536;
    }
    count_register_ = n;
    if (mode_ != 3) return;
    if (!counting_) {
        if (port61_ & TIMER2_GATE_BIT) start_cycle();
    } else if (running_count_ == 1) {
        start_cycle();  // nothing to finish: OUT is held high
    } else {
        reload_pending_ = true;
    }
}

void TimerChannel2::start_cycle() {
    counting_ = true;
    reload_pending_ = false;
    running_count_ = count_register_;
    out_ = true;
    // Count 5 at time 10 loads at pulse 11 and falls at 11 + 3 = 14.
    next_edge_ = running_count_ == 1 ? NEVER : now_ + 1 + half_length(running_count_, true);
}

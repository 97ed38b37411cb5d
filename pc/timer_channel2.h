// Channel 2 of the PC's 8254 programmable interval timer and the two speaker bits of port 61h,
// modelled clock by clock in whole timer clocks (1,193,180 per second). The model knows nothing
// of audio: it answers "when does the speaker's input change, and to what".
//
// Time convention: clock pulse t happens at time t. A port access "at time t" happens after
// pulse t and before pulse t + 1, so a count written at t is loaded by pulse t + 1. Level changes
// caused directly by an access (a control word forcing OUT high, a gate or speaker bit changing)
// are stamped t; changes made by the counter are stamped with the pulse that makes them.
//
// Speaker level: while bit 1 of port 61h connects OUT to the speaker, the level follows OUT,
// +1 high and -1 low, symmetric about the speaker's rest; with bit 1 clear the speaker is at
// rest, level 0. (The cone of a real speaker swings about its rest in the same way: a square
// wave reaches it through the amplifier's coupling, which holds no level for long.)
//
// Mode 3 (square wave) is modelled exactly: OUT high for (N+1)/2 clocks and low for (N-1)/2 when
// N is odd, N/2 each when N is even; a count written while counting is taken at the end of the
// current half-cycle; a count of 0 means 65536 (10000 in BCD); a low gate holds OUT high and stops
// counting, and a rising gate reloads the count on the next pulse and starts a new high half.
// A count of 1, which the 8254 does not allow in mode 3, holds OUT high.
// Other modes are accepted: OUT takes the level the mode starts with (low for mode 0, high for
// the others) and stays there. Control words for channels 0 and 1, counter-latch commands and
// the read-back command change nothing here.
#ifndef WAVOR_HOST_TIMER_CHANNEL2_H
#define WAVOR_HOST_TIMER_CHANNEL2_H

#include <stdint.h>

#include "sound/speaker.h"

// The speaker's level changed to `level` (+1, -1, or 0 at rest) at timer clock `clock`.
struct LevelTransition {
    uint64_t clock;
    int8_t level;
};

class TimerChannel2 {
public:
    // A channel in mode 3 waiting for its first count, OUT high, port 61h reading
    // `port61` (0 by default: gate low, speaker disconnected).
    explicit TimerChannel2(uint8_t port61 = 0);

    // The model's time: every access happens at it; advance() moves it forward.
    uint64_t now() const { return now_; }

    // Moves time forward to `to_clock` (pulses up to and including `to_clock` take place),
    // calling sink(LevelTransition) for every change of the speaker level, in time order.
    // A `to_clock` before now() changes nothing.
    template <class Sink>
    void advance(uint64_t to_clock, Sink&& sink);

    // Accesses at now(); each calls sink(LevelTransition) when the speaker level changes at once.
    // Port 43h: a control word.
    template <class Sink>
    void write_control(uint8_t value, Sink&& sink);
    // Port 42h: one byte of channel 2's count.
    template <class Sink>
    void write_count(uint8_t value, Sink&& sink);
    // Port 61h: bit 0 gates channel 2, bit 1 connects OUT to the speaker.
    template <class Sink>
    void set_port61(uint8_t value, Sink&& sink);

    uint8_t port61() const { return port61_; }  // every bit as last written
    int8_t level() const { return level_; }     // the speaker level now
    bool out() const { return out_; }           // channel 2's OUT now

private:
    static constexpr uint64_t NEVER = UINT64_MAX;
    static constexpr uint8_t CONTROL_BCD_BIT = 0x01;  // control word: count in BCD

    // The length of the half-cycle that OUT spends at `high` for count `n` (1..65536).
    static uint32_t half_length(uint32_t n, bool high);
    void count_complete(uint32_t n);
    void start_cycle();   // a load on the next pulse: OUT high for a whole high half
    bool update_level();  // recomputes level_; true when it changed

    uint64_t now_ = 0;
    uint8_t port61_;
    uint8_t mode_ = 3;
    uint8_t access_ = 3;  // 1 low byte only, 2 high byte only, 3 low then high
    bool bcd_ = false;
    bool high_byte_next_ = false;  // in low-then-high access: the low byte has been written
    uint8_t low_byte_ = 0;
    uint32_t count_register_ = 0;  // the last complete count, 1..65536; 0 until one is written
    uint32_t running_count_ = 0;   // the count the current half-cycles are made of
    bool counting_ = false;        // mode 3 with a count loaded and the gate high
    bool reload_pending_ = false;  // a new count waits for the end of the current half-cycle
    bool out_ = true;
    int8_t level_ = 0;
    uint64_t next_edge_ = NEVER;  // the pulse that ends the current half-cycle
};

// ---- Inline and template bodies: advance() runs them for every edge of a tone ---------------

inline uint32_t TimerChannel2::half_length(uint32_t n, bool high) {
    return high ? (n + 1) / 2 : n / 2;
}

inline bool TimerChannel2::update_level() {
    int8_t level = !(port61_ & SPEAKER_DATA_BIT) ? 0 : out_ ? 1 : -1;
    if (level == level_) return false;
    level_ = level;
    return true;
}

template <class Sink>
void TimerChannel2::advance(uint64_t to_clock, Sink&& sink) {
    while (next_edge_ <= to_clock) {
        uint64_t edge = next_edge_;
        if (reload_pending_) {
            running_count_ = count_register_;
            reload_pending_ = false;
        }
        if (running_count_ == 1) {
            // Not a valid mode 3 count: OUT stays high until a new count arrives.
            out_ = true;
            next_edge_ = NEVER;
        } else {
            out_ = !out_;
            next_edge_ = edge + half_length(running_count_, out_);
        }
        if (update_level()) sink(LevelTransition{edge, level_});
    }
    if (to_clock > now_) now_ = to_clock;
}

template <class Sink>
void TimerChannel2::write_control(uint8_t value, Sink&& sink) {
    uint8_t channel = value >> 6;
    uint8_t access = (value >> 4) & 3;
    if (channel != 2 || access == 0) return;  // other channels, read-back, latch commands
    access_ = access;
    mode_ = (value >> 1) & 7;
    if (mode_ > 5) mode_ -= 4;  // 110 and 111 are modes 2 and 3
    bcd_ = value & CONTROL_BCD_BIT;
    high_byte_next_ = false;
    counting_ = false;
    reload_pending_ = false;
    count_register_ = 0;
    next_edge_ = NEVER;
    out_ = mode_ != 0;
    if (update_level()) sink(LevelTransition{now_, level_});
}

template <class Sink>
void TimerChannel2::write_count(uint8_t value, Sink&& sink) {
    uint32_t n;
    if (access_ == 1) {
        n = value;
    } else if (access_ == 2) {
        n = uint32_t(value) << 8;
    } else if (!high_byte_next_) {
        low_byte_ = value;
        high_byte_next_ = true;
        return;
    } else {
        n = low_byte_ | (uint32_t(value) << 8);
        high_byte_next_ = false;
    }
    count_complete(n);
    if (update_level()) sink(LevelTransition{now_, level_});
}

template <class Sink>
void TimerChannel2::set_port61(uint8_t value, Sink&& sink) {
    bool gate_was = port61_ & TIMER2_GATE_BIT;
    port61_ = value;
    bool gate = value & TIMER2_GATE_BIT;
    if (mode_ == 3 && count_register_ != 0) {
        if (!gate) {
            out_ = true;
            counting_ = false;
            next_edge_ = NEVER;
            reload_pending_ = false;
        } else if (!gate_was) {
            start_cycle();
        }
    }
    if (update_level()) sink(LevelTransition{now_, level_});
}

#endif

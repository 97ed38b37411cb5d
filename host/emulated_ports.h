// What the program has written to the PC timer and speaker ports, kept as the state the
// speaker sounds from. Shared between the program and whatever renders it, so guarded by
// a mutex.
#ifndef WAVOR_EMULATED_PORTS_H
#define WAVOR_EMULATED_PORTS_H

#include <stdint.h>

#include <mutex>

struct EmulatedPorts {
    // Port 61h. Bits 0 (timer 2 gate) and 1 (speaker data) are the speaker's; the machine
    // powers up with 30h there (bits 4 and 5, refresh and timer 2 output on a real PC), so
    // a read-modify-write that keeps the other bits can be seen to keep them.
    uint8_t system_control = 0x30;
    uint8_t timer_mode = 0;     // last byte written to port 43h for channel 2
    bool next_is_high = false;  // the low/high byte latch of port 42h
    uint8_t low_byte = 0;       // low byte written, waiting for its high byte
    uint16_t divisor = 0;       // the count channel 2 was last loaded with
};

extern std::mutex emulated_ports_lock;
extern EmulatedPorts emulated_ports;

// Runs `use` on the state with the lock held.
template <typename Use>
auto with_emulated_ports(Use use) {
    std::lock_guard<std::mutex> hold(emulated_ports_lock);
    return use(emulated_ports);
}

#endif

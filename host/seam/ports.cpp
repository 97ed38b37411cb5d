// Ports 42h, 43h and 61h are the emulated PC speaker's. Each write is stamped with the
// timer clock of the moment it is made, in the audio's own time (live: where "now" falls in
// what is being played; offline: the clock rendered so far), so it sounds exactly when it
// was made. Safe from any thread: the speaker takes its own lock.
#include "seam/ports.h"

#include <atomic>

#include "pc/pc_speaker.h"
#include "platform.h"
#include "playback/sound.h"
#include "sound/speaker.h"

namespace {

std::atomic<bool> gate_open{false};
std::atomic<uint64_t> opened_clock{0}, closed_clock{0};

}  // namespace

extern "C" uint8_t port_read(uint16_t port) { return sound_speaker().port_read(port); }

extern "C" void port_write(uint16_t port, uint8_t value) {
    bool opens = port == SYSTEM_CONTROL_PORT && (value & SPEAKER_BITS) == SPEAKER_BITS;
    uint64_t clock = opens ? sound_tone_started() : sound_clock_now();
    sound_speaker().port_write(port, value, clock);
    if (port == SYSTEM_CONTROL_PORT && gate_open.exchange(opens) != opens) {
        (opens ? opened_clock : closed_clock).store(clock);
        if (!opens) sound_gate_closed(clock);
    }
}

uint64_t gate_opened_clock(void) { return opened_clock.load(); }
uint64_t gate_closed_clock(void) { return closed_clock.load(); }

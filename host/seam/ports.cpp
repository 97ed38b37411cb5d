// Ports 42h, 43h and 61h are the emulated PC speaker's. Each write is stamped with the
// timer clock of the moment it is made, in the audio's own time (live: where "now" falls in
// what is being played; offline: the clock rendered so far), so it sounds exactly when it
// was made. Safe from any thread: the speaker takes its own lock.
#include "audio/sound.h"
#include "platform.h"
#include "sound/speaker.h"
#include "speaker/pc_speaker.h"

extern "C" uint8_t port_read(uint16_t port) { return sound_speaker().port_read(port); }

extern "C" void port_write(uint16_t port, uint8_t value) {
    if (port == SYSTEM_CONTROL_PORT && (value & SPEAKER_BITS) == SPEAKER_BITS) sound_tone_started();
    sound_speaker().port_write(port, value, sound_clock_now());
}

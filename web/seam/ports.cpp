// Ports 42h, 43h and 61h: every write goes to the page's speaker, stamped there in the sound's
// time. Port 61h reads back every bit as last written, as the host's emulated speaker does.
#include "page_imports.h"
#include "platform.h"
#include "seam/web_clock.h"
#include "sound/speaker.h"

namespace {
uint8_t system_control = 0x00;
}

extern "C" uint8_t port_read(uint16_t port) {
    switch (port) {
        case SYSTEM_CONTROL_PORT: return system_control;
        case TIMER_CHANNEL2_PORT: return 0x00;
        default: return 0xFF;
    }
}

extern "C" void port_write(uint16_t port, uint8_t value) {
    GateWrite gate = NOT_THE_GATE;
    if (port == SYSTEM_CONTROL_PORT) {
        system_control = value;
        gate = (value & SPEAKER_BITS) == SPEAKER_BITS ? GATE_OPENS : GATE_CLOSES;
    }
    page_port_write(port, value, last_clock_reading(), gate);
}

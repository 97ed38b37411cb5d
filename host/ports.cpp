// Ports 42h, 43h and 61h over the emulated state: writes are kept, reads give back the
// latest byte (port 42h gives the low byte of the divisor).
#include "emulated_ports.h"
#include "platform.h"

std::mutex emulated_ports_lock;
EmulatedPorts emulated_ports;

extern "C" uint8_t port_read(uint16_t port) {
    return with_emulated_ports([port](EmulatedPorts& ports) -> uint8_t {
        switch (port) {
            case 0x61: return ports.system_control;
            case 0x42: return (uint8_t)ports.divisor;
            default: return 0xFF;
        }
    });
}

extern "C" void port_write(uint16_t port, uint8_t value) {
    with_emulated_ports([port, value](EmulatedPorts& ports) {
        switch (port) {
            case 0x61: ports.system_control = value; break;
            case 0x43:
                // Channel 2 (bits 7-6 = 10): a new mode restarts the low/high byte order.
                if ((value >> 6) == 2) {
                    ports.timer_mode = value;
                    ports.next_is_high = false;
                }
                break;
            case 0x42:
                if (!ports.next_is_high) {
                    ports.low_byte = value;
                } else {
                    ports.divisor = (uint16_t)(ports.low_byte | value << 8);
                }
                ports.next_is_high = !ports.next_is_high;
                break;
        }
    });
}

#include "sound/speaker.h"

#include "platform.h"

uint32_t freq_to_divisor(uint16_t frequency) { return TIMER_CLOCK_X100 / (uint32_t)frequency; }

uint32_t divisor_to_freq(uint32_t divisor) { return TIMER_CLOCK_X100 / divisor; }

void speaker_set_divisor(uint16_t divisor) {
    port_write(TIMER_MODE_PORT, CHANNEL2_SQUARE_WAVE);
    port_write(TIMER_CHANNEL2_PORT, (uint8_t)(divisor & 0xFF));
    port_write(TIMER_CHANNEL2_PORT, (uint8_t)(divisor >> 8));
}

void speaker_on(void) {
    port_write(SYSTEM_CONTROL_PORT, (uint8_t)(port_read(SYSTEM_CONTROL_PORT) | SPEAKER_BITS));
}

void speaker_off(void) {
    // Written even when the gate is already closed: the program's every end relies on it.
    port_write(SYSTEM_CONTROL_PORT, (uint8_t)(port_read(SYSTEM_CONTROL_PORT) & ~SPEAKER_BITS));
}

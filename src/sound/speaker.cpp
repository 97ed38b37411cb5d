/*
 * Turns frequencies into timer divisors and back, and drives channel 2 and its gate by port
 * writes. Loading a tone and opening the gate are separate steps, so a caller needs both for a
 * tone to be heard.
 */
#include "sound/speaker.h"

#include "contract.h"
#include "platform.h"

uint32_t freq_to_divisor(uint16_t frequency) {
    CONTRACT(frequency != 0, "every tone the program sounds lies above 18 Hz; 0 Hz has no divisor");
    // 44000 (440 Hz) gives 119318000 / 44000 = 2711, which divisor_to_freq turns back into 44012.
    return TIMER_CLOCK_X100 / (uint32_t)frequency;
}

uint32_t divisor_to_freq(uint32_t divisor) {
    CONTRACT(divisor != 0, "divisors come from freq_to_divisor, which never gives 0");
    return TIMER_CLOCK_X100 / divisor;
}

void speaker_set_divisor(uint16_t divisor) {
    // The mode byte must come first: it makes the timer take the next two writes as low byte, then
    // high byte.
    port_write(TIMER_MODE_PORT, CHANNEL2_SQUARE_WAVE);
    port_write(TIMER_CHANNEL2_PORT, (uint8_t)(divisor & 0xFF));
    port_write(TIMER_CHANNEL2_PORT, (uint8_t)(divisor >> 8));
}

void speaker_set_frequency(uint16_t frequency) {
    uint32_t divisor = freq_to_divisor(frequency);
    // 1821 gives 65523, which fits; 1820 would give 65559, which the cast below would cut to 23.
    CONTRACT(divisor <= 0xFFFF,
             "no tone goes below 18.21 Hz: the tuning keys stop there, the command line at 35 Hz");
    speaker_set_divisor((uint16_t)divisor);
}

void speaker_on(void) {
    port_write(SYSTEM_CONTROL_PORT, (uint8_t)(port_read(SYSTEM_CONTROL_PORT) | SPEAKER_BITS));
}

void speaker_off(void) {
    // Written even when the gate is already closed: the program's every end relies on it.
    port_write(SYSTEM_CONTROL_PORT, (uint8_t)(port_read(SYSTEM_CONTROL_PORT) & ~SPEAKER_BITS));
}

// SETTLE.COM, a test program that is not shipped: one silent second, so that DOSBox's mixer
// has filled its buffer before a recorded program starts to sound.
#include "sound/hold_timer.h"

extern "C" int16_t program_start(void) {
    hold_hundredths(100);
    return 0;
}

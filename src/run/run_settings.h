// The run's parameters, built once from the command line and only read afterwards.
#ifndef WAVOR_RUN_SETTINGS_H
#define WAVOR_RUN_SETTINGS_H

#include <stdint.h>

#include "sound/speaker.h"

enum ToneMode : uint8_t { KeyboardMode, AutomaticMode };

const uint8_t ESC = 27;

// The tones the tuning keys reach: from 18.21 Hz, the lowest whose divisor fits channel 2's 16
// bits, to 655.35 Hz, the highest a 16-bit tone holds.
const uint16_t LOWEST_TONE = 1821;
const uint16_t HIGHEST_TONE = 65535;
// The longest hold a 16-bit count of hundredths holds: 327.67 seconds.
const int16_t LONGEST_HOLD = 32767;
const int16_t HIGHEST_COUNT = 1000;
// A sweep's hold and count when none is given.
const int16_t DEFAULT_HOLD = 200;
const int16_t DEFAULT_COUNT = 10;

struct RunSettings {
    Centihertz begin;   // lower end of the sweep; in KeyboardMode the tone to start with
    Centihertz ending;  // upper end of the sweep
    Centihertz inc;     // sweep step
    int16_t hold;       // hundredths of a second each sweep tone is held
    int16_t cnt;        // pass count: the sweep ends at the cnt-th end reached
    ToneMode mode;
    bool up;         // sweep direction at the start
    uint16_t start;  // first tone sounded, Centihertz
    // Given to the hundredth (not from the DOS words): the summary shows the values as given,
    // the ranges they were given within and the sweep's own length.
    bool exact;
};

#endif

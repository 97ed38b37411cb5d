// The run's parameters, built once from the command line and only read afterwards.
#ifndef WAVOR_RUN_SETTINGS_H
#define WAVOR_RUN_SETTINGS_H

#include <stdint.h>

#include "sound/speaker.h"

enum ToneMode : uint8_t { KeyboardMode, AutomaticMode };

const uint8_t ESC = 27;

struct RunSettings {
    Centihertz begin;   // lower end of the sweep; in KeyboardMode the tone to start with
    Centihertz ending;  // upper end of the sweep
    Centihertz inc;     // sweep step
    int16_t hold;       // hundredths of a second each sweep tone is held
    int16_t cnt;        // pass count: the sweep ends at the cnt-th end reached
    ToneMode mode;
    bool up;         // sweep direction at the start
    uint16_t start;  // first tone sounded, Centihertz
};

#endif

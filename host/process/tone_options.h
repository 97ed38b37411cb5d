// The host's options for tones given to the hundredth: --tone=HZ, --sweep=FROM:TO[:STEP] with
// --hold=SECONDS and --count=N. They reach every tone the tuning keys can (18.21 to 655.35 Hz),
// where the DOS words clamp to whole hertz from 35 to 655, and stand in for those words.
#ifndef WAVOR_TONE_OPTIONS_H
#define WAVOR_TONE_OPTIONS_H

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.h"

struct ToneOptions {
    struct Sweep {
        uint16_t from;  // Centihertz, as given (FROM above TO sweeps down first)
        uint16_t to;
        Centihertz step;  // 1 Hz when not given
    };
    std::optional<uint16_t> tone;  // --tone, Centihertz
    std::optional<Sweep> sweep;    // --sweep
    std::optional<int16_t> hold;   // --hold, hundredths of a second
    std::optional<int16_t> count;  // --count: the ends a sweep reaches before it stops
};

// Each reads its option's value into `options`; returns what is wrong with it, or "".
std::string read_tone_option(ToneOptions& options, std::string_view value);
std::string read_sweep_option(ToneOptions& options, std::string_view value);
std::string read_hold_option(ToneOptions& options, std::string_view value);

// What the run sounds: the program's words as the DOS program reads them, or --tone or --sweep,
// beside which no word but the help switch may stand. Returns what is wrong, or "".
std::string tone_command_line(const ToneOptions& options, const std::vector<const char*>& words,
                              CommandLine& line);

#endif

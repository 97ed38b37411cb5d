// The command line: the help switch, two frequencies, then /S: /I: /C: options.
#ifndef WAVOR_COMMAND_LINE_H
#define WAVOR_COMMAND_LINE_H

#include <stdint.h>

#include "run/run_settings.h"

// Text to number as the DOS program read it: leading blanks and tabs skipped, one optional
// sign, decimal digits accumulated in 32 bits with wrap-around, anything after them ignored.
int32_t convert_long(const char* text);
// The low 16 bits of convert_long, read as signed (40000 -> -25536, 70000 -> 4464).
int16_t convert_short(const char* text);

// True when any word begins with "/H" or "/h".
bool has_help_switch(int word_count, const char* const* words);

// The settings for these argument words (the program name not among them), clamped.
RunSettings parse_command_line(int word_count, const char* const* words);

// What the command line asks for: the usage help (every other word is then ignored), or a run
// with these settings.
struct CommandLine {
    bool help;
    RunSettings settings;
};
CommandLine read_command_line(int word_count, const char* const* words);

// Settings given to the hundredth rather than by the DOS words, which clamp to whole hertz
// from 35 to 655: a tone under the keys from `tone`, or a sweep from `from` to `to` (high to
// low starts downward) that turns and counts as a sweep from the words does. The caller has
// checked the values: tones within LOWEST_TONE..HIGHEST_TONE, a step from 0.01 Hz up to the
// span, a hold of at least a hundredth.
RunSettings exact_tone_settings(uint16_t tone);
RunSettings exact_sweep_settings(uint16_t from, uint16_t to, Centihertz inc, int16_t hold,
                                 int16_t cnt);

// False when a sweep's step is larger than its span (the run's one error).
bool increment_fits(const RunSettings& settings);
// AutomaticMode only: prints the increment message and returns false when the step is larger
// than the sweep's span.
bool check_increment(const RunSettings& settings);

#endif

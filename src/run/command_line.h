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

// AutomaticMode only: prints the increment message and returns false when the step is larger
// than the sweep's span.
bool check_increment(const RunSettings& settings);

#endif

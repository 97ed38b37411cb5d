// The program's entry: the command line, the pages, the tone.
#ifndef WAVOR_RUN_PROGRAM_H
#define WAVOR_RUN_PROGRAM_H

#include <stdint.h>

#include "run/command_line.h"

// `words` are the argument words without the program name. Returns the exit code: 0 for
// every ordinary end, 1 when the increment is larger than the sweep's span.
int16_t run_program(int word_count, const char* const* words);

// The same for a command line already read (a target that reads its own parses it once).
int16_t run_command_line(const CommandLine& line);

#endif

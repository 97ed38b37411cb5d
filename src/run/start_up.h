// The start-up sequence between the command line and the tone: the pages and their prompts.
#ifndef WAVOR_START_UP_H
#define WAVOR_START_UP_H

#include <stdint.h>

#include "run/run_settings.h"

// The usage help alone, for the help switch; always ends the run (exit code 0).
int16_t run_help_path(void);

// Title, disclaimer, the instructions question (and on yes the instruction pages), the run
// summary. True to go on to the tone loop; false when Esc ended the run.
bool run_page_sequence(const RunSettings& settings);

#endif

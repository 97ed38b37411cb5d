// The program's entry on the page: the command line the page was given, split into words by
// the same rules as a DOS command tail, then the program. The page writes the line into
// command_line_room() and calls wavor_run with its length.
#include "run/command_tail.h"
#include "run/run_program.h"

namespace {
char command_line[COMMAND_TAIL_ROOM];
char word_text[COMMAND_TAIL_ROOM + 1];
const char* words[COMMAND_WORDS_ROOM];
}  // namespace

extern "C" __attribute__((export_name("command_line_room"))) char* command_line_room(void) {
    return command_line;
}

extern "C" __attribute__((export_name("wavor_run"))) int wavor_run(size_t length) {
    if (length > COMMAND_TAIL_ROOM - 1) length = COMMAND_TAIL_ROOM - 1;
    int count = split_command_tail(command_line, length, word_text, words, COMMAND_WORDS_ROOM);
    return run_program(count, words);
}

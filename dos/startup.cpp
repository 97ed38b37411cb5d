// WAVOR.COM's entry after start.S: the argument words from the command tail, then the program.
#include "run/command_tail.h"
#include "run/run_program.h"

extern "C" int16_t program_start(void) {
    // The program segment prefix holds the command tail at offset 80h: its length, the text
    // and a carriage return.
    const volatile unsigned char* psp_tail = (const volatile unsigned char*)0x80;
    char tail[COMMAND_TAIL_ROOM];
    size_t length = psp_tail[0];
    if (length > COMMAND_TAIL_ROOM - 1) length = COMMAND_TAIL_ROOM - 1;
    for (size_t i = 0; i < length; ++i) tail[i] = (char)psp_tail[1 + i];

    static char text[COMMAND_TAIL_ROOM + 1];
    static const char* words[COMMAND_WORDS_ROOM];
    int count = split_command_tail(tail, length, text, words, COMMAND_WORDS_ROOM);
    return run_program(count, words);
}

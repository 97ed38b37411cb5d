// Splitting the DOS command tail (the text after the program name, as the program segment
// prefix holds it) into argument words: the DOS program splits its own tail by these rules,
// and the page the command line it was given.
#ifndef WAVOR_COMMAND_TAIL_H
#define WAVOR_COMMAND_TAIL_H

#include <stddef.h>

// The tail holds at most 127 characters.
const size_t COMMAND_TAIL_ROOM = 128;
// More words than a 127-character tail can hold.
const int COMMAND_WORDS_ROOM = 64;

// Splits the first `length` characters of `tail` (or those before a carriage return) into
// words at blanks and tabs; a stretch in double quotes stays one word, the quotes themselves
// taken out. The words are copied, each zero-terminated, into `text` (room for length + 1
// characters) and pointed to from `words` (room for `max_words`). Returns the word count.
int split_command_tail(const char* tail, size_t length, char* text, const char** words,
                       int max_words);

#endif

/*
 * Copies words in one pass, dropping quotes. Each terminator takes the place of a blank, except
 * perhaps the last, which is why text needs length + 1 characters.
 */
#include "run/command_tail.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

int split_command_tail(const char* tail, size_t length, char* text, const char** words,
                       int max_words) {
    int count = 0;
    size_t out = 0;
    size_t at = 0;
    while (at < length && tail[at] != '\r') {
        if (is_blank(tail[at])) {
            ++at;
            continue;
        }
        // A word: up to the next blank outside quotes.
        if (count == max_words) break;
        words[count++] = text + out;
        bool quoted = false;
        // Quotes may open inside a word: a"b c"d becomes the single word ab cd.
        while (at < length && tail[at] != '\r' && (quoted || !is_blank(tail[at]))) {
            if (tail[at] == '"') {
                quoted = !quoted;
            } else {
                text[out++] = tail[at];
            }
            ++at;
        }
        text[out++] = '\0';
    }
    return count;
}

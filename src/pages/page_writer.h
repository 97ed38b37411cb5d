// A fixed text page as constant data, and the one routine that writes it and reads its key.
#ifndef WAVOR_PAGE_WRITER_H
#define WAVOR_PAGE_WRITER_H

#include <stdint.h>

// One screen: a run of newlines that scrolls the old text away (at most 24), the text pieces
// written one after another with nothing between them, and the prompt that asks for a key
// (null for a screen that ends without one).
struct Page {
    uint8_t leading_newlines;
    const char* const* pieces;
    uint8_t piece_count;
    const char* prompt;
};

// The number of pieces in a constant array of them.
#define PIECE_COUNT(pieces) ((uint8_t)(sizeof(pieces) / sizeof((pieces)[0])))

// Writes the newline run and the pieces, each piece in one console write; not the prompt.
void write_page_text(const Page& page);

// Writes the whole page, its prompt last, then waits for one key and returns it. Nothing is
// written after the key is read.
uint16_t show_page(const Page& page);

// The prompt of the introductory pages.
extern const char CONTINUE_PROMPT[];

#endif

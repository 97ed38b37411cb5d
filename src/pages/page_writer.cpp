#include "pages/page_writer.h"

#include "console/console.h"
#include "contract.h"
#include "platform.h"

const char CONTINUE_PROMPT[] = "\n\nPress ANY key to continue...";

static const uint8_t LONGEST_NEWLINE_RUN = 24;  // the length of CLEAR_24

void write_page_text(const Page& page) {
    uint8_t run = page.leading_newlines;
    CONTRACT(run <= LONGEST_NEWLINE_RUN, "a page scrolls by at most the 24 newlines of CLEAR_24");
    // The tail of CLEAR_24 is a run of any shorter length, written in one go.
    if (run > 0) console_write(CLEAR_24 + (LONGEST_NEWLINE_RUN - run), run);
    for (uint8_t i = 0; i < page.piece_count; ++i) console_text(page.pieces[i]);
}

uint16_t show_page(const Page& page) {
    write_page_text(page);
    // console_write puts the text on the screen before it returns, so the prompt is there
    // when the key read starts waiting.
    if (page.prompt != 0) console_text(page.prompt);
    return key_read();
}

// The description of the program: what it does, why the two frequencies differ, a request.
#include "pages/page_writer.h"
#include "pages/pages.h"

// The pieces are written with nothing between them, so every line break and every blank between
// words has to stand inside a piece. A comma left out between two literals joins them into one
// piece: the text stays the same and the count drops by one.
static const char* const ABOUT_PIECES[] = {
    "\nWAVOR is a simple program that sounds frequencies ",
    "on the speaker of your",
    "\ncomputer. The frequencies range from ",
    "18.21Hz to 655.35Hz, ",
    "a range set by",
    "\nthe limits of the personal computer's hardware. ",
    "It is a cheap way (the",
    "\nprogram is free) to study the effects that specific sound",
    "\nfrequencies have on the mind and the body.",

    "\n\nFor every tone the program lists the frequency requested ",
    "and the",
    "\nfrequency calculated. ",
    "The two differ at times, again because of the",
    "\nhardware, which is also the reason ",
    "why not every frequency you want",
    "\ncan be produced exactly.",

    "\n\nDespite its limits, the program is a useful tool ",
    "for studying the",
    "\neffect of the 'High Beta' range ",
    "of frequencies.",

    "\n\nPlease write to us ",
    "with your comments and results. ",
    "Frequencies that",
    "\ngive the same results consistently ",
    "will be added to the",
    "\ndocumentation of future versions ",
    "of the program,",
    "\nso that others can try them too.",

    "\n\n\t\t\tThank you, and ENJOY!",
    "\n\n\t\t\tThe wavor developers",
};

// PIECE_COUNT needs the array itself, not a pointer to it, and narrows to uint8_t, so a page holds
// at most 255 pieces.
static const Page ABOUT_PAGE = {24, ABOUT_PIECES, PIECE_COUNT(ABOUT_PIECES), CONTINUE_PROMPT};

// Esc gets no special treatment here: the key goes back as read.
uint16_t show_about_page(void) { return show_page(ABOUT_PAGE); }

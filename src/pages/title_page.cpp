// The title page: the banner and the warning that greet the user before anything else.
#include "pages/page_writer.h"
#include "pages/pages.h"

// The build names the version; a lone compile of this file (the freestanding check) has none.
#ifndef WAVOR_VERSION
#define WAVOR_VERSION "unversioned"
#endif

// A piece of its own, so that the version joined to its label is not mistaken for a missing
// comma between two pieces.
static const char VERSION_LINE[] = "\n\tVersion:\t" WAVOR_VERSION;

// Labels at column 8, values at column 24.
static const char* const TITLE_PIECES[] = {
    "\n\tProgram:\tWAVOR",
    VERSION_LINE,
    "\n\tDate:\t\t2026-12-22",
    "\n\tAuthor:\t\tthe wavor developers",
    "\n\t\t\twavor project",
    "\n\t\t\tno postal address",
    "\n\tCopyright:\t2026",
    "\n\t\t\tReleased under the MIT License.",

    // Warning
    "\n\nWARNING: This program is meant for entertainment only. ",
    "It is known to",
    "\nproduce ALTERED states of consciousness. ",
    "You are RESPONSIBLE for making",
    "\nsure that you are ALERT and back in a FULLY CONSCIOUS STATE ",
    "before you drive,",
    "\noperate machinery or do ANY other activity after using it.",

    // Donation
    "\n\nIf you find this program useful, ",
    "please send its authors a donation.",
    "\nDonations pay for the development ",
    "of new products.",
    "\nThank you for your support.",

    // Leaving
    "\n\nNo sound is made while these pages are shown. Press Esc at any page",
    "\nto leave the program, or any other key to read on.",
};

static const Page TITLE_PAGE = {12, TITLE_PIECES, PIECE_COUNT(TITLE_PIECES), CONTINUE_PROMPT};

uint16_t show_title_page(void) { return show_page(TITLE_PAGE); }

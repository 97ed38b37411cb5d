// The disclaimer: no warranty, no liability, and what using the program means.
#include "pages/page_writer.h"
#include "pages/pages.h"

static const char* const DISCLAIMER_PIECES[] = {
    "\nDisclaimer and Limitation of Liability:",

    "\n\nBecause software is complex, the wavor project  DOES NOT WARRANT ",
    "that this",
    "\nsoftware is free of errors, that it will run without interruption, ",
    "or that",
    "\nit is compatible with all equipment ",
    "and every software configuration.",

    "\n\nIn no event shall the wavor project be liable for any damages, ",
    "including",
    "\nloss of data, loss of profits or other special, incidental or ",
    "consequential",
    "\ndamages, arising out of the use of this program or the inability to use ",
    "it,",
    "\neven if it has been told that such damages may occur. ",
    "You use this",
    "\nprogram at your own risk.",

    "\n",
    "\n",
    // Each word is underlined with as many hyphens as it has characters, its full stop
    // included: change one line and the other must follow.
    "\nUse of this program constitutes an ",
    "acceptance of the above conditions.",
    "\n--- -- ---- ------- ----------- -- ---------- -- ",
    "--- ----- -----------",
    "\n\n",
};

static const Page DISCLAIMER_PAGE = {24, DISCLAIMER_PIECES, PIECE_COUNT(DISCLAIMER_PIECES),
                                     CONTINUE_PROMPT};

uint16_t show_disclaimer_page(void) { return show_page(DISCLAIMER_PAGE); }

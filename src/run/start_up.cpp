/*
 * Walks through the pages before the tone, each step handing back the key that closed it. Esc at a
 * page ends the sequence at once, and the result tells the caller whether to go on to the tone.
 */
#include "run/start_up.h"

#include "console/console.h"
#include "pages/pages.h"
#include "platform.h"
#include "run/run_summary.h"

int16_t run_help_path(void) {
    if (show_usage_help() == ESC) {
        console_text(CLEAR_24);
        return 0;
    }
    console_text("\n\nPress ANY key to Exit program.");
    key_read();
    return 0;
}

static bool wants_instructions(void) {
    console_text(CLEAR_24);
    console_text("\nDo you want INSTRUCTIONS for this program (N,y)?");
    uint16_t key = key_read();
    // Every key but Y means no, Esc included: here Esc skips the instructions and leads to the
    // summary instead of ending the run.
    return key == 'Y' || key == 'y';
}

// The instruction pages; false when Esc ended the run at one of them.
static bool show_instructions(void) {
    if (show_about_page() == ESC) return false;
    if (show_usage_help() == ESC) {
        console_text(CLEAR_24);
        return false;
    }
    console_text("\n\nPress ANY key continue.");
    if (key_read() == ESC) return false;
    return show_research_pages() != ESC;
}

bool run_page_sequence(const RunSettings& settings) {
    if (show_title_page() == ESC) return false;
    if (show_disclaimer_page() == ESC) return false;
    if (wants_instructions() && !show_instructions()) return false;
    return show_summary_of(settings) != ESC;
}

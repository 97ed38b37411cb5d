// Placeholder pages until the real texts are written: a line and the prompt each.
#include "console/console.h"
#include "pages/pages.h"
#include "platform.h"
#include "run/run_settings.h"

// Writes no newline run, so the old text is not scrolled away first.
static uint16_t placeholder(const char* title) {
    console_text(title);
    console_text("\n\nPress ANY key to continue...");
    return key_read();
}

// These functions share their names with those of the full pages, so a program can link just one
// definition of each.
uint16_t show_title_page(void) { return placeholder("\n\tProgram:\tWAVOR"); }
uint16_t show_disclaimer_page(void) { return placeholder("\nDisclaimer and Limitation of Liability:"); }
uint16_t show_about_page(void) { return placeholder("\nAbout"); }
uint16_t show_research_pages(void) { return placeholder("\nResearch"); }
uint16_t show_usage_help(void) {
    console_text("There are four ways to start wavor. ");
    console_text("\n\nPress ANY key to continue.");
    // Other keys are not passed on: they become 0.
    return key_read() == ESC ? 27 : 0;
}

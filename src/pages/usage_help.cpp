// The usage help: the four ways to start the program, the timed form's arguments with their
// ranges and defaults, and examples. Here every text line ends with its own newline.
#include "pages/page_writer.h"
#include "pages/pages.h"
#include "run/run_settings.h"

// Starts with two newlines because a screen may leave its last line open. Page 1 does, so one
// blank row separates it from the prompt; the others end with a newline and get two.
static const char USAGE_PROMPT[] = "\n\nPress ANY key to continue.";
// Shared by all four help screens as the first field of their Page, so a change here moves them
// together. The title page has its own figure, 12.
static const uint8_t SCREEN_NEWLINES = 18;

// Form number at column 0, command at 8, first argument at 14; captions under the arguments.
static const char* const FIRST_FORMS_PIECES[] = {
    "There are four ways to start wavor. ",
    "They are described bellow.\n\n\n",

    "1)\twavor [/H] \n",
    "\t      Help \n\n",
    "This way gives you the HELP information ",
    "and a few examples of the more\n",
    "complicated way of starting wavor.",
    "\n\n\n",

    "2)\twavor \n\n",
    "This way gives you the basic features of wavor ",
    "and the basic keyboard\n",
    "interaction, ",
    "starting at 35 Hertz.\n\n\n",

    "3)\twavor begin \n",
    "\t      Hertz \n\n",
    "This way gives you the same basic keyboard interaction ",
    "as way 2,\n",
    "but starting at the <begin> Hertz ",
    "that you give.\n",
};

// A macro, so that the three timed-form pages open with the same literal as a piece of their own.
// It has no newline: it ends at column 57, and the tab of the following "\tPAGE n\n" piece carries
// the page number to column 64.
#define TIMED_FORM_SYNOPSIS "4)\twavor begin  ending  [/S:sec]  [/I:inc]  [/C:cnt]"
// Must be realigned whenever the synopsis changes: the captions start at columns 14, 21, 29, 40
// and 49, under begin, ending, /S:, /I: and /C:.
#define TIMED_FORM_CAPTIONS "\t      Hertz  Hertz   How long   Hertz    Count    \n\n"

// The ranges and defaults are plain text that nothing ties to the code, so they must be changed
// along with the clamps in frequency_argument and read_options and with DEFAULT_SETTINGS, whose
// hold of 200 hundredths is the 2 seconds shown here. As an example of <cnt>-1 turns, "35 45 /C:2"
// climbs to 45, turns once and stops on reaching 35.
static const char* const TIMED_FORM_PAGE_1_PIECES[] = {
    TIMED_FORM_SYNOPSIS,
    "\tPAGE 1\n",
    TIMED_FORM_CAPTIONS,

    // The rule is exactly as long as the line above it.
    "This way gives you the HANDS OFF timed features, ",
    "with no keys to press.\n",
    "-----------------------------------",
    "------------------------------------\n",

    "The program starts at <begin> Hertz ",
    "and goes to <ending> Hertz, holding\n",
    "each tone for <sec> seconds ",
    "and going UP or DOWN by <inc> Hertz at a time.\n",
    "At either end it changes direction ",
    "and goes DOWN or UP by <inc> Hertz.\n",
    "This change of direction happens <cnt>-1 times; ",
    "after the last one the\n",
    "program goes on to the other end and stops there.\n\n",

    "<cnt>     Count range:        1 Time  to  1000 Times ",
    "   Default: 10 Times.\n",
    "<sec>     Seconds range:      2 Secs  to   300 Secs  ",
    "   Default:  2 Seconds.\n",
    "<inc>     Increment range:    1 Hz    to   100 Hz    ",
    "   Default:  1 Hertz.\n",
    "<begin>   Hertz range:       35 Hz    to   655 Hz.\n",
    "<ending>  Hertz range:       35 Hz    to   655 Hz.\n\n",

    "<cnt>, <sec> and <inc> are optional; ",
    "one left out takes its default.\n",
    "<begin> and <ending> are always needed.",
    "\n\n",

    "If you do not understand all of this, ",
    "do not worry: just read on.",
};

// The time promised here is the one print_automatic_summary shows ahead of its key prompt: "35 45"
// with the defaults gives 10 steps of 2 seconds over 10 passes, 200 seconds. The words on the
// break keys hold because run_command_line gives up before the help path when ignore_break fails.
static const char* const TIMED_FORM_PAGE_2_PIECES[] = {
    TIMED_FORM_SYNOPSIS,
    "\tPAGE 2\n",
    TIMED_FORM_CAPTIONS,

    "Before a timed run starts, the program tells you ",
    "APPROXIMATELY how long it\n",
    "will run with the parameters you have chosen. ",
    "If you do not like the time\n",
    "it will take, press Esc to go back to the DOS prompt, ",
    "where you can choose\n",
    "a new set of parameters ",
    "and start again.\n\n",

    "Once the timed run is going, press Esc to stop the program. ",
    "It may take up\n",
    "to <sec> seconds to respond. ",
    "Please be patient, because\n",
    "the program ",
    "**WILL** stop.\n\n",

    "The break key combination (Ctrl-C or Ctrl-Break) ",
    "has been disabled, because\n",
    "breaking out of the program while it was running ",
    "used to leave the speaker\n",
    "sounding after the program had ended; ",
    "that can no longer happen.\n\n",

    "The EXAMPLES are on the next page.\n",
};

// Example numbers right-aligned in two columns from column 8, commands at column 16.
static const char* const TIMED_FORM_PAGE_3_PIECES[] = {
    TIMED_FORM_SYNOPSIS,
    "\tPAGE 3\n",
    TIMED_FORM_CAPTIONS,

    "The examples below give you a feel ",
    "for how the parameters of wavor work.\n",
    "You may try any set of parameters you like; ",
    "if you do not like a set,\n",
    "press Esc to leave it ",
    "and try another one.\n\n",

    "\t 1)\twavor 35 45\n",
    "\t 2)\twavor 45 35\n",
    "\t 3)\twavor 35 45 /S:3 /C:2 /I:1\n",
    "\t 4)\twavor 35 655 /I:10\n",
    "\t 5)\twavor 35 655 /C:1000 /S:300\n",
    "\t 6)\twavor 190 200 /S:10\n",
    "\t 7)\twavor 35 655 /C:2\n",
    "\t 8)\twavor 100 80 /I:5 /C:2\n",
    "\t 9)\twavor 365\n",
    "\t10)\twavor /H\n",
    "\t11)\twavor 100 200 /I:5 /C:2 /S:10\n",

    "\nGOOD LUCK, and happy wavor.\n",
};

// In reading order. Each pointer and its PIECE_COUNT must name the same array, or the count will
// not match the pieces.
static const Page SCREENS_WITH_PROMPT[] = {
    {SCREEN_NEWLINES, FIRST_FORMS_PIECES, PIECE_COUNT(FIRST_FORMS_PIECES), USAGE_PROMPT},
    {SCREEN_NEWLINES, TIMED_FORM_PAGE_1_PIECES, PIECE_COUNT(TIMED_FORM_PAGE_1_PIECES),
     USAGE_PROMPT},
    {SCREEN_NEWLINES, TIMED_FORM_PAGE_2_PIECES, PIECE_COUNT(TIMED_FORM_PAGE_2_PIECES),
     USAGE_PROMPT},
};

// The examples close the help without a prompt: the caller asks for the next key.
static const Page EXAMPLES_SCREEN = {SCREEN_NEWLINES, TIMED_FORM_PAGE_3_PIECES,
                                     PIECE_COUNT(TIMED_FORM_PAGE_3_PIECES), 0};

// Returns ESC when the user leaves at one of the three prompts, and 0 once the examples are
// written, with no key read for that last screen.
uint16_t show_usage_help(void) {
    for (const Page& screen : SCREENS_WITH_PROMPT) {
        // Only Esc ends the help early; a different key moves on to the next screen.
        if (show_page(screen) == ESC) return ESC;
    }
    // Written without show_page, since this screen has no prompt and its key belongs to the
    // caller.
    write_page_text(EXAMPLES_SCREEN);
    return 0;
}

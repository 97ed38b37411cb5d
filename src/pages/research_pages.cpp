// Four pages of brain-frequency research findings: the five bands, then single frequencies
// with the effects claimed for them.
#include "pages/page_writer.h"
#include "pages/pages.h"
#include "run/run_settings.h"

// Band headers put the range at column 16, their description lines are indented to it.
static const char* const BANDS_PIECES[] = {
    "\n\t\tBrain frequency research findings (page 1)",
    "\n",
    "\nDelta:\t\t0.1 to 3 Hz.",
    "\n\t\tDeep, dreamless sleep and trance states;",
    "\n\t\tnon-REM sleep.",
    "\nTheta:\t\t3 to 7 Hz.",
    "\n\t\tRecall, fantasy, imagery and creativity;",
    "\n\t\tdreaming, as in REM sleep;",
    "\n\t\tdrowsiness on the way into sleep.",
    "\nAlpha:\t\t7 to 13 Hz.",
    "\n\t\tRelaxed but not drowsy; tranquil;",
    "\n\t\ta pleasant, inward awareness;",
    "\n\t\tthe integration of body and mind.",
    "\nBeta:\t\t13 to 30 Hz.",
    "\n\t\tAwareness turned outward; the mind weighs and sorts",
    "\n\t\twhat the senses take in from the world around.",
    "\n\t\tAlso present with strong feelings,",
    "\n\t\tsuch as worry, anxiety or fear.",
    "\nHigh Beta:\t30 to 500 Hz.",
    "\n\t\tNot yet tied to any particular state of mind.",
    "\n\t\tSome effects have been observed, but there has been",
    "\n\t\ttoo little research to prove or disprove",
    "\n\t\tanything about this range.",
};

// An entry: the label cell, the frequency right-aligned in six columns, " Hz", two blanks and
// the claim at column 27; continuation lines stand under the claim.
static const char* const LOW_FREQUENCIES_PIECES[] = {
    "\n\t\tBrain frequency research findings (page 2)",
    "\n",
    "\nDelta\t\t  1.00 Hz  A feeling of well-being; stimulates the pituitary",
    "\n\t\t\t   gland to release growth hormone; an overall view",
    "\n\t\t\t   of inter-relationships.",
    "\n",
    "\nTheta\t\t  3.50 Hz  A feeling of oneness with everything; faster",
    "\n\t\t\t   retention of languages.",
    "\n\t\t  5.50 Hz  Moving beyond knowledge to knowing; visions of",
    "\n\t\t\t   the growth that is needed.",
    "\n\t\t  6.30 Hz  Mental and astral projection; faster learning",
    "\n\t\t\t   and better retention of memory.",
};

// The columns rest on tab stops every 8. Two tabs, or a label shorter than 8 characters and two
// tabs, reach column 16; the frequency fills 16 to 21, " Hz" 22 to 24 and two blanks 25 and 26,
// which puts the claim at 27. A continuation line gets there with three tabs and three blanks, 24
// + 3. So 7.50 needs two blanks before it and 10.50 one.
static const char* const ALPHA_FREQUENCIES_PIECES[] = {
    "\n\t\tBrain frequency research findings (page 3)",
    "\n",
    "\nAlpha\t\t  7.00 Hz  Mental and astral projection; bending objects;",
    "\n\t\t\t   psychic surgery.",
    "\n\t\t  7.50 Hz  Awareness of oneself and of one's purpose;",
    "\n\t\t\t   guided meditation; inspired and creative",
    "\n\t\t\t   thought; contact with spirit guides for",
    "\n\t\t\t   direction.",
    "\n\t\t  7.83 Hz  Earth resonance.",
    "\n\t\t  8.00 Hz  Past-life regression.",
    "\n\t\t  8.30 Hz  Picking up the visual imagery of mental objects.",
    "\n\t\t  9.00 Hz  Awareness of the causes of imbalances in the body",
    "\n\t\t\t   and of the means to restore balance.",
    "\n\t\t 10.50 Hz  Healing of the body; mind/body connection;",
    "\n\t\t\t   firewalking.",
    "\n\t\t 12.00 Hz  Centring; a frequency of earth resonance.",
};

// A range takes two rows, with From and to in the second tab cell (column 8) and the frequencies
// still at column 16. "High Beta" is split over two rows because its nine characters would pass
// the tab stop at 8, and the two tabs after it would then lead to column 24 instead of 16.
// Frequencies from 100.00 on fill all six columns and take no blank before them.
static const char* const HIGH_FREQUENCIES_PIECES[] = {
    "\n\t\tBrain frequency research findings (page 4)",
    "\n",
    "\nBeta\tFrom\t 13.00 Hz  The normal waking state in which we go about",
    "\n\tto\t 30.00 Hz  the business of daily life.",
    "\n",
    "\nHigh\t\t 35.00 Hz  Awakening and balance of the chakras.",
    "\nBeta\t\t 55.00 Hz  Tantric yoga; stimulates the kundalini.",
    "\n\t\t 63.00 Hz  Astral projection.",
    "\n\t\t 70.00 Hz  Mental and astral projection.",
    "\n\t\t 80.00 Hz  Awareness and control of the right direction.",
    "\n\t\t 83.00 Hz  Opening of the third eye for some people.",
    "\n\t\t 90.00 Hz  Good feelings; security; well-being; balance.",
    "\n\t\t105.00 Hz  An overall view of the complete situation.",
    "\n\t\t108.00 Hz  Total knowing.",
    "\n\tFrom\t120.00 Hz  Psychic phenomena, moving objects, changing matter,",
    "\n\tto\t500.00 Hz          transmutation.",
};

// The order here is the order on the screen. The page numbers are plain text in each heading, so
// moving, adding or removing an entry means changing the headings too; the loop below takes its
// bounds from the array and follows by itself.
static const Page RESEARCH_PAGES[] = {
    {24, BANDS_PIECES, PIECE_COUNT(BANDS_PIECES), CONTINUE_PROMPT},
    {24, LOW_FREQUENCIES_PIECES, PIECE_COUNT(LOW_FREQUENCIES_PIECES), CONTINUE_PROMPT},
    {24, ALPHA_FREQUENCIES_PIECES, PIECE_COUNT(ALPHA_FREQUENCIES_PIECES), CONTINUE_PROMPT},
    {24, HIGH_FREQUENCIES_PIECES, PIECE_COUNT(HIGH_FREQUENCIES_PIECES), CONTINUE_PROMPT},
};

uint16_t show_research_pages(void) {
    // Four entries give last = 3: the loop shows pages 0 to 2, and page 3 is shown after it. The
    // array must not become empty, or there would be no last page to index.
    const uint8_t last = sizeof RESEARCH_PAGES / sizeof RESEARCH_PAGES[0] - 1;
    for (uint8_t page = 0; page < last; ++page) {
        // Esc leaves at once, and the pages after this one are not written. Any other key just
        // moves on and is forgotten.
        if (show_page(RESEARCH_PAGES[page]) == ESC) return ESC;
    }
    // The last page's key goes back whatever it is; the caller decides on it.
    return show_page(RESEARCH_PAGES[last]);
}

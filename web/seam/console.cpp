// The console on the page: the bytes exactly as the program writes them go to the screen and
// the transcript; keys come from the page's queue.
#include "page_imports.h"
#include "platform.h"
#include "seam/pacing.h"

extern "C" void console_write(const char* text, size_t length) { page_write(text, length); }

extern "C" bool key_waiting(void) {
    if (page_key_waiting()) return true;
    // The loop that asks spins on this answer: it gives the page its turn (and a key the
    // chance to arrive) unless the clock was just read, so that a sweep's step is not held up.
    if (take_key_test_pass()) return page_key_waiting();
    page_wait_for_key(KEY_TEST_WAIT_MS);
    raise_due_ticks();
    return page_key_waiting();
}

extern "C" uint8_t key_read(void) {
    while (!page_key_waiting()) {
        page_wait_for_key(KEY_READ_WAIT_MS);
        raise_due_ticks();
    }
    answer_next_key_test_at_once();
    return page_key_take();
}

extern "C" bool ignore_break(void) {
    // A page has no Ctrl-C to ignore: nothing breaks into the program but closing the page.
    return true;
}

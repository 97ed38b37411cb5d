// How the program's polling loops share the page: a key test waits a little for a key unless
// the clock has just been read (the sweep then goes straight on), and ticks that have come due
// are raised at every wait.
#ifndef WAVOR_WEB_PACING_H
#define WAVOR_WEB_PACING_H

// Long enough that an idle tone costs next to nothing, short enough for the tick's 55 ms.
const double KEY_TEST_WAIT_MS = 10.0;
const double KEY_READ_WAIT_MS = 50.0;

// The next key test answers without waiting.
void answer_next_key_test_at_once(void);
// True (once) when the key test is to answer without waiting.
bool take_key_test_pass(void);

// Raises the user timer tick for every tick period that has passed since the last one.
void raise_due_ticks(void);

#endif

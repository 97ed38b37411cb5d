// The host's key test and key read (platform.h) take their pace from here.
#ifndef WAVOR_HOST_KEYBOARD_H
#define WAVOR_HOST_KEYBOARD_H

#include <stdint.h>

// The next key test answers without its idle wait. Called after a key read and after a clock
// reading: a key test that follows other work is a single look, as on a PC, and only a test
// that follows another test waits (that wait is what paces an idle loop). Without this a
// sweep's key test would add its wait to every hold, and a steady stream of keys would never
// let the loop that reads keys typed ahead find the buffer empty.
void answer_next_key_test_at_once(void);

// While the run waits on something outside it (a FIFO's reader), before the tone: the keys
// that came are taken in, and an Esc among them ends the run, as it would at the tone.
void end_run_at_esc_while_waiting(void);
// The keys that came are taken in: whether the next is Esc (it is left for the key loop).
bool esc_typed_while_waiting(void);

// Waits `ns` of real time (a hold's wait for its next reading), cut short by a signal or by
// input, which is taken in as it comes: a key's time is its arrival, and a lone Esc's wait
// for the rest of a sequence runs out while the hold goes on.
void wait_for_input_ns(int64_t ns);

#endif

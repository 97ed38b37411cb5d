// The host's key test and key read (platform.h) take their pace from here.
#ifndef WAVOR_HOST_KEYBOARD_H
#define WAVOR_HOST_KEYBOARD_H

// The next key test answers without its idle wait. Called after a key read and after a clock
// reading: a key test that follows other work is a single look, as on a PC, and only a test
// that follows another test waits (that wait is what paces an idle loop). Without this a
// sweep's key test would add its wait to every hold, and a steady stream of keys would never
// let the loop that reads keys typed ahead find the buffer empty.
void answer_next_key_test_at_once(void);

#endif

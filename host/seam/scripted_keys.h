// The keys a run gives itself: Esc once --duration of tone has sounded, and in an offline
// render Enter at every prompt. The key test and key read ask here before the keyboard.
#ifndef WAVOR_SCRIPTED_KEYS_H
#define WAVOR_SCRIPTED_KEYS_H

#include <stdint.h>

// `duration_ns`: Esc once this much tone has sounded; 0: never.
void scripted_keys_begin(int64_t duration_ns);

// True when the answer is given here (in `waiting` / `key`); false when the keyboard is to
// answer. `at_once`: this test is a single look after other work, not one of an idle loop's.
bool scripted_key_test(bool at_once, bool* waiting);
bool scripted_key_read(uint8_t* key);

#endif

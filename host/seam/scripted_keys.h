// The keys a run gives itself: Esc once --duration of tone has sounded; Enter at every prompt
// of an offline render, and at every page before the tone with --yes. The key test and key
// read ask here before the keyboard.
#ifndef WAVOR_SCRIPTED_KEYS_H
#define WAVOR_SCRIPTED_KEYS_H

#include <stdint.h>

// `duration_ns`: Esc once this much tone has sounded; 0: never. `answer_pages`: until the
// tone starts, every key read is Enter and no key is waiting.
void scripted_keys_begin(int64_t duration_ns, bool answer_pages);

// True when the answer is given here (in `waiting` / `key`); false when the keyboard is to
// answer. `at_once`: this test is a single look after other work, not one of an idle loop's.
bool scripted_key_test(bool at_once, bool* waiting);
bool scripted_key_read(uint8_t* key);
// The Esc of --duration has been given.
bool scripted_esc_given(void);

#endif

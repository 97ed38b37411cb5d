/*
 * A one-shot flag lets one key test skip its wait.
 */
#include "seam/pacing.h"

namespace {
// Repeated grants do not add up.
bool key_test_pass = false;
}

void answer_next_key_test_at_once(void) { key_test_pass = true; }

bool take_key_test_pass(void) {
    bool pass = key_test_pass;
    key_test_pass = false;
    return pass;
}

// A broken contract on the page: named there, the speaker silenced, and the program stopped
// where it is (a trap ends the WebAssembly call; the page shows the run as ended).
#include "page_imports.h"
#include "platform.h"
#include "sound/speaker.h"

extern "C" void contract_broken(const char* file, int line, const char* condition,
                                const char* reason) {
    speaker_off();
    page_contract_broken(file, line, condition, reason);
    __builtin_trap();
}

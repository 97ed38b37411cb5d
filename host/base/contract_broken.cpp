// A broken contract on the host: named on standard error, then abort(). The SIGABRT handler
// puts the terminal back; the emulated speaker falls silent with the process.
#include <stdio.h>
#include <stdlib.h>

#include "platform.h"

extern "C" void contract_broken(const char* file, int line, const char* condition,
                                const char* reason) {
    fprintf(stderr, "wavor: contract broken at %s:%d: %s (%s)\n", file, line, reason, condition);
    abort();
}

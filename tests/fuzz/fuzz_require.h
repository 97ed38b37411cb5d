// REQUIRE for the fuzz targets: a broken invariant is named on stderr and aborts, which
// libFuzzer reports as a crash and keeps the input for.
#ifndef WAVOR_FUZZ_REQUIRE_H
#define WAVOR_FUZZ_REQUIRE_H

#include <stdio.h>
#include <stdlib.h>

[[noreturn]] inline void fuzz_fail(const char* what) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

#define REQUIRE(condition)                       \
    do {                                         \
        if (!(condition)) fuzz_fail(#condition); \
    } while (0)

#endif

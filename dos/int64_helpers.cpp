// The compiler's helpers for 64-bit division on a 32-bit processor; clang's own runtime
// archive for i386 holds 32-bit protected-mode code, which does not run in 16-bit real mode.
#include <stdint.h>

#include "int64_arith.h"

extern "C" {

uint64_t __udivdi3(uint64_t a, uint64_t b) {
    uint64_t r;
    return unsigned_divide_64(a, b, &r);
}

uint64_t __umoddi3(uint64_t a, uint64_t b) {
    uint64_t r;
    unsigned_divide_64(a, b, &r);
    return r;
}

int64_t __divdi3(int64_t a, int64_t b) {
    int64_t r;
    return signed_divide_64(a, b, &r);
}

int64_t __moddi3(int64_t a, int64_t b) {
    int64_t r;
    signed_divide_64(a, b, &r);
    return r;
}

}  // extern "C"

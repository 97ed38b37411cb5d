// 64-bit division for a processor that divides at most 64 by 32 bits. The compiler turns
// every 64-bit / and % into a call of its helpers (__udivdi3 and the like, int64_helpers.cpp),
// which are built on these.
#ifndef WAVOR_INT64_ARITH_H
#define WAVOR_INT64_ARITH_H

#include <stdint.h>

// numerator / denominator, the remainder stored in *remainder. A zero denominator gives a
// quotient of all ones and the numerator as the remainder.
uint64_t unsigned_divide_64(uint64_t numerator, uint64_t denominator, uint64_t* remainder);

// Truncating signed division, as C's / and %: the quotient rounds toward zero, the remainder
// has the numerator's sign.
int64_t signed_divide_64(int64_t numerator, int64_t denominator, int64_t* remainder);

#endif

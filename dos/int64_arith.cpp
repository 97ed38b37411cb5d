#include "int64_arith.h"

// Nothing here may divide 64-bit numbers with / or %: on DOS that would call back into the
// helpers built on this file.

uint64_t unsigned_divide_64(uint64_t numerator, uint64_t denominator, uint64_t* remainder) {
    if ((numerator >> 32) == 0 && (denominator >> 32) == 0 && denominator != 0) {
        // Both fit the processor's own division.
        uint32_t n = (uint32_t)numerator;
        uint32_t d = (uint32_t)denominator;
        *remainder = n % d;
        return n / d;
    }
    if (denominator == 0) {
        *remainder = numerator;
        return ~(uint64_t)0;
    }
    if (denominator > numerator) {
        *remainder = numerator;
        return 0;
    }
    // Long division, one quotient bit per pass, from the denominator aligned under the
    // numerator's leading bit.
    int shift = __builtin_clzll(denominator) - __builtin_clzll(numerator);
    uint64_t divisor = denominator << shift;
    uint64_t quotient = 0;
    for (int bit = 0; bit <= shift; ++bit) {
        quotient <<= 1;
        if (numerator >= divisor) {
            numerator -= divisor;
            quotient |= 1;
        }
        divisor >>= 1;
    }
    *remainder = numerator;
    return quotient;
}

int64_t signed_divide_64(int64_t numerator, int64_t denominator, int64_t* remainder) {
    // Magnitudes taken as unsigned, so that the most negative value is safe.
    uint64_t n = numerator < 0 ? 0 - (uint64_t)numerator : (uint64_t)numerator;
    uint64_t d = denominator < 0 ? 0 - (uint64_t)denominator : (uint64_t)denominator;
    uint64_t r;
    uint64_t q = unsigned_divide_64(n, d, &r);
    *remainder = numerator < 0 ? (int64_t)(0 - r) : (int64_t)r;
    return (numerator < 0) != (denominator < 0) ? (int64_t)(0 - q) : (int64_t)q;
}

/*
 * Checks unsigned_divide_64 and signed_divide_64 against the compiler's own / and % on 64-bit
 * operands. Two helpers compare quotient and remainder, and the tests feed them pairs from a
 * shared list of edge values, in each sign combination for the signed routine, and then random
 * pairs from a fixed seed. The helpers divide by d themselves, so their callers must keep out a
 * zero divisor and the lowest value over -1. Division by zero is therefore tested apart, with its
 * expected results written out.
 */
#include "int64_arith.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

// An ASSERT leaves only this helper: after a wrong quotient the remainder is not compared, but the
// caller's loop goes on to the next pair.
void expect_unsigned(uint64_t n, uint64_t d) {
    uint64_t r = 0;
    uint64_t q = unsigned_divide_64(n, d, &r);
    ASSERT_EQ(q, n / d) << n << " / " << d;
    ASSERT_EQ(r, n % d) << n << " % " << d;
}

// C++ rounds the quotient towards zero and gives the remainder the numerator's sign, so -7 / 2
// must come out as -3 with remainder -1.
void expect_signed(int64_t n, int64_t d) {
    int64_t r = 0;
    int64_t q = signed_divide_64(n, d, &r);
    ASSERT_EQ(q, n / d) << n << " / " << d;
    ASSERT_EQ(r, n % d) << n << " % " << d;
}

std::vector<uint64_t> edge_values() {
    std::vector<uint64_t> values = {0,
                                    1,
                                    2,
                                    3,
                                    7,
                                    10,
                                    3600,
                                    360000,
                                    0xFFFF,
                                    0x10000,
                                    0x7FFFFFFF,
                                    0x80000000,
                                    0xFFFFFFFF,
                                    0x100000000,
                                    0x100000001,
                                    0x7FFFFFFFFFFFFFFF,
                                    0x8000000000000000,
                                    0xFFFFFFFFFFFFFFFF,
                                    1766000000,
                                    176600000000};  // seconds / hundredths today
    // Each power of two and its two neighbours, where a carry or borrow crosses a bit position.
    // Some repeat values above (bit 0 adds 1, 0 and 2), which only costs time.
    for (int bit = 0; bit < 64; ++bit) {
        values.push_back((uint64_t)1 << bit);
        values.push_back(((uint64_t)1 << bit) - 1);
        values.push_back(((uint64_t)1 << bit) + 1);
    }
    return values;
}

TEST(Int64Division, UnsignedEdgeCases) {
    for (uint64_t n : edge_values())
        for (uint64_t d : edge_values())
            if (d != 0) expect_unsigned(n, d);
}

TEST(Int64Division, SignedEdgeCases) {
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    for (uint64_t nu : edge_values()) {
        for (uint64_t du : edge_values()) {
            for (int signs = 0; signs < 4; ++signs) {
                int64_t n = (int64_t)nu, d = (int64_t)du;
                // Negated as unsigned, which wraps: negating the lowest int64_t directly would
                // overflow.
                if (signs & 1) n = (int64_t)(0 - nu);
                if (signs & 2) d = (int64_t)(0 - du);
                if (d == 0 || (n == lowest && d == -1)) continue;  // undefined in C++
                expect_signed(n, d);
            }
        }
    }
}

TEST(Int64Division, RandomValuesOfEveryWidth) {
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 200000; ++i) {
        // Random widths, so that short and long operands both turn up often.
        uint64_t n = random() >> (random() % 64);
        uint64_t d = random() >> (random() % 64);
        if (d == 0) d = 1;
        expect_unsigned(n, d);
        expect_signed((int64_t)n, (int64_t)d);
        // The shift keeps the magnitude within 63 bits, so the negation cannot overflow or reach
        // the lowest value.
        expect_signed(-(int64_t)(n >> 1), (int64_t)d);
        // The shift binds before the |, so the divisor is (d >> 1) | 1: never zero, even for d =
        // 1.
        expect_signed((int64_t)(n >> 1), -(int64_t)(d >> 1 | 1));
    }
}

TEST(Int64Division, ByZeroGivesAllOnesAndTheNumerator) {
    uint64_t r = 0;
    EXPECT_EQ(unsigned_divide_64(12345, 0, &r), ~(uint64_t)0);
    EXPECT_EQ(r, 12345u);
}

}  // namespace

// Numbers as text, without the C library.
#ifndef WAVOR_NUMBER_TEXT_H
#define WAVOR_NUMBER_TEXT_H

#include <stdint.h>

// Writes the decimal form of `value` to `out` (at least 12 bytes), zero-terminated; returns
// its length.
int format_decimal(char* out, int32_t value);

// Writes hundredths / 100 as C's "%g" shows that double, zero-terminated; returns its length.
// Exact below 1000000 (10000 Hz: the whole part has at most four digits, so both decimals
// fit in six significant digits), which covers every frequency the program shows:
// 3500 -> "35", 44012 -> "440.12", 65530 -> "655.3".
int format_hundredths_g(char* out, uint32_t hundredths);

#endif

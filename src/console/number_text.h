// Numbers as text, without the C library.
#ifndef WAVOR_NUMBER_TEXT_H
#define WAVOR_NUMBER_TEXT_H

#include <stdint.h>

// Writes the decimal form of `value` to `out` (at least 12 bytes), zero-terminated; returns
// its length.
int format_decimal(char* out, int32_t value);

// Writes hundredths / 100 in the fewest decimals that show it exactly, zero-terminated (at
// least 24 bytes); returns its length. 11781 -> "117.81", 50 -> "0.5", 3000 -> "30".
int format_hundredths(char* out, uint64_t hundredths);

// Writes hundredths / 100 as C's "%g" shows that double, zero-terminated; returns its length.
// Takes values below 1000000 (9999.99), where the whole part and both decimals fit in %g's six
// significant digits; the report line never shows more than 655.59. From 10000.00 on %g would
// round the decimals away, which this does not do. 3500 -> "35", 44012 -> "440.12",
// 65530 -> "655.3".
int format_hundredths_g(char* out, uint32_t hundredths);

#endif

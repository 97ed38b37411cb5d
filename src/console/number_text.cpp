#include "console/number_text.h"

#include "contract.h"

// The digits of `value`, zero-terminated; returns their count.
static int format_unsigned(char* out, uint64_t value) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    int length = 0;
    while (count > 0) out[length++] = digits[--count];
    out[length] = '\0';
    return length;
}

int format_decimal(char* out, int32_t value) {
    if (value >= 0) return format_unsigned(out, (uint32_t)value);
    out[0] = '-';
    // The magnitude as unsigned, so that the most negative value is safe.
    return 1 + format_unsigned(out + 1, 0u - (uint32_t)value);
}

int format_hundredths(char* out, uint64_t hundredths) {
    int length = format_unsigned(out, hundredths / 100);
    uint32_t fraction = (uint32_t)(hundredths % 100);
    if (fraction != 0) {
        out[length++] = '.';
        out[length++] = (char)('0' + fraction / 10);
        if (fraction % 10 != 0) out[length++] = (char)('0' + fraction % 10);
    }
    out[length] = '\0';
    return length;
}

int format_hundredths_g(char* out, uint32_t hundredths) {
    // Below 10000.00 the whole part takes at most four of %g's six significant digits, so
    // both decimals show, and %g drops trailing zeros as format_hundredths does.
    CONTRACT(hundredths < 1000000,
             "from 10000.00 on %g rounds the decimals away, which this does not");
    return format_hundredths(out, hundredths);
}

#include "console/number_text.h"

#include "contract.h"

int format_decimal(char* out, int32_t value) {
    char digits[12];
    int count = 0;
    // Work on the magnitude as unsigned so that the most negative value is safe.
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0) out[length++] = '-';
    while (count > 0) out[length++] = digits[--count];
    out[length] = '\0';
    return length;
}

int format_hundredths_g(char* out, uint32_t hundredths) {
    CONTRACT(hundredths < 1000000,
             "from 10000.00 on %g rounds the decimals away, which this does not");
    uint32_t whole = hundredths / 100;
    uint32_t fraction = hundredths % 100;
    int length = format_decimal(out, (int32_t)whole);
    // %g keeps six significant digits; the whole part's digits leave the rest for the fraction.
    int fraction_digits = 6 - length;
    if (fraction_digits > 2) fraction_digits = 2;
    if (fraction_digits < 0) fraction_digits = 0;
    char tens = (char)('0' + fraction / 10);
    char ones = (char)('0' + fraction % 10);
    if (fraction_digits == 2 && ones != '0') {
        out[length++] = '.';
        out[length++] = tens;
        out[length++] = ones;
    } else if (fraction_digits >= 1 && tens != '0') {
        out[length++] = '.';
        out[length++] = tens;
    }
    out[length] = '\0';
    return length;
}

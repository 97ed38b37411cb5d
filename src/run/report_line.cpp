/*
 * Converts the tone to a divisor and back to show the timer's rounding; both texts need separate
 * buffers because one call prints them.
 */
#include "run/report_line.h"

#include "console/console.h"
#include "console/number_text.h"
#include "sound/speaker.h"

void print_report_line(uint16_t current) {
    char requested[16];
    char calculated[16];
    format_hundredths_g(requested, current);
    format_hundredths_g(calculated, divisor_to_freq(freq_to_divisor(current)));
    console_print("Frequency requested= %s Hz,  Frequency calculated= %s Hz\n", requested,
                  calculated);
}

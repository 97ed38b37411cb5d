// The line printed every time a tone starts: the frequency asked for and the one the timer's
// divisor really produces.
#ifndef WAVOR_REPORT_LINE_H
#define WAVOR_REPORT_LINE_H

#include <stdint.h>

// "Frequency requested= ... Hz,  Frequency calculated= ... Hz\n" for `current`.
void print_report_line(uint16_t current);

#endif

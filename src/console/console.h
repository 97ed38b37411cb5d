// Formatted output and fixed text on the console, in the few forms the pages and lines use.
#ifndef WAVOR_CONSOLE_H
#define WAVOR_CONSOLE_H

#include <stdint.h>

// Writes a zero-terminated text as it stands.
void console_text(const char* text);

// Writes one formatted line in one console write. Conversions: %d takes an int (the 16-bit
// values are promoted to it), %ld takes an int32_t (not a long: long differs between targets),
// %s a zero-terminated text and %% a percent sign; there are no others. Output is cut at 256
// characters.
void console_print(const char* format, ...);

// 24 newlines: how a page scrolls the old text away.
extern const char CLEAR_24[];

#endif

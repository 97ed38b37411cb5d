/*
 * Sends text to console_write, which takes a length instead of looking for a terminator; formatted
 * output is gathered in a local array first, so that one call makes one write.
 */
#include "console/console.h"

#include <stdarg.h>

#include "console/number_text.h"
#include "contract.h"
#include "platform.h"

const char CLEAR_24[] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";

static size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

void console_text(const char* text) { console_write(text, text_length(text)); }

void console_print(const char* format, ...) {
    char line[256];
    size_t length = 0;
    const size_t room = sizeof line;
    // Characters past the 256th are dropped. The line gets no terminating zero, as its length goes
    // with it.
    auto put = [&](const char* text) {
        while (*text != '\0' && length < room) line[length++] = *text++;
    };

    va_list arguments;
    va_start(arguments, format);
    for (const char* p = format; *p != '\0'; ++p) {
        // Room for the longest value, -2147483648: 11 characters and the zero.
        char number[12];
        if (*p != '%') {
            if (length < room) line[length++] = *p;
        } else if (p[1] == 'd') {
            format_decimal(number, (int32_t)va_arg(arguments, int));
            put(number);
            // Moves to the conversion's last character; the loop's ++p then passes it.
            p += 1;
        } else if (p[1] == 'l' && p[2] == 'd') {
            format_decimal(number, va_arg(arguments, int32_t));
            put(number);
            p += 2;
        } else if (p[1] == 's') {
            put(va_arg(arguments, const char*));
            p += 1;
        } else if (p[1] == '%') {
            put("%");
            p += 1;
        } else {
            CONTRACT(false, "the core's formats use only %d, %ld, %s and %%");
        }
    }
    va_end(arguments);
    console_write(line, length);
}

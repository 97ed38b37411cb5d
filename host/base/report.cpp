#include "base/report.h"

#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include "base/write_all.h"

std::string shown_text(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        unsigned char byte = (unsigned char)c;
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\%03o", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::mutex& standard_error_lock(void) {
    static std::mutex lock;
    return lock;
}

void report_error(const char* format, ...) {
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // One write of the whole line, so that it cannot interleave with another thread's.
    std::string line = "wavor: " + shown_text(message) + "\n";
    std::lock_guard<std::mutex> hold(standard_error_lock());
    bool written = write_all(STDERR_FILENO, line.data(), line.size());
    (void)written;  // standard error gone: nowhere left to say it
}

#include "base/report.h"

#include <stdarg.h>
#include <stdio.h>

void report_error(const char* format, ...) {
    // One write of the whole line, so that it cannot interleave with another thread's.
    char line[1024];
    int prefix = snprintf(line, sizeof line, "wavor: ");
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line + prefix, sizeof line - prefix - 1, format, arguments);
    va_end(arguments);
    fprintf(stderr, "%s\n", line);
}

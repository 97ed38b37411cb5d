// The one way the host reports a problem: "wavor: " and the message, on a line of its own on
// standard error.
#ifndef WAVOR_REPORT_H
#define WAVOR_REPORT_H

void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif

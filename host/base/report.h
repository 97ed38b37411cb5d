// The one way the host reports a problem: "wavor: " and the message, on a line of its own on
// standard error.
#ifndef WAVOR_REPORT_H
#define WAVOR_REPORT_H

#include <mutex>
#include <string>

// The message's control characters are shown escaped (see shown_text): a file or device name
// in it can never act on the terminal.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Held while a message is written to standard error, and by whatever puts standard error
// aside for a while (a sound library's chatter sent to /dev/null as a device is opened on a
// thread of its own), so that no message goes there instead.
std::mutex& standard_error_lock(void);

// `text` with every control character (below 0x20, and DEL) written as a backslash and three
// octal digits ("\033"): text to show on a terminal, never commands.
std::string shown_text(const std::string& text);

#endif

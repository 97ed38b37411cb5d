// The controlling terminal on standard input: raw key input without echo while the program
// runs, and the exact previous settings back on every way out.
//
// Raw here means input only: no line editing (ICANON), no echo (ECHO), no literal-next
// (IEXTEN), no flow control (IXON: Ctrl-S and Ctrl-Q arrive as keys), Enter read as 13
// (no ICRNL), and a break key flushes nothing (NOFLSH). Output processing is left as it was,
// so "\n" still returns the carriage, and ISIG stays on: Ctrl-C raises SIGINT, which the
// program ignores, so the key does nothing at all, and Ctrl-Z suspends.
#ifndef WAVOR_TERMINAL_H
#define WAVOR_TERMINAL_H

#include <termios.h>

// Keeps the terminal's settings and puts it in raw mode, and has them back at the run's end,
// on a suspend and in a crash. Does nothing when standard input is not a terminal. Returns false
// only when the terminal refused the raw settings.
bool terminal_begin(void);
// The settings kept by terminal_begin, back in force. Async-signal-safe; repeatable.
void terminal_restore(void);
// Raw mode again, after a suspend.
void terminal_raw_again(void);
// The raw settings derived from `normal` (pure, for tests).
termios raw_settings_from(const termios& normal);

#endif

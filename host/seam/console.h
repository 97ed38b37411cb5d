// The host's side of console output (console_write itself is in platform.h).
#ifndef WAVOR_HOST_CONSOLE_H
#define WAVOR_HOST_CONSOLE_H

// Has console_end_line_on_terminal done at the run's end. `quiet`: the program's text is
// written nowhere (the run still goes as if it had been).
void console_begin(bool quiet);
// When standard output is a terminal and the run left the cursor after a prompt, moves it to
// a new line, so the shell's prompt that follows does not stand glued to the page's text (as
// a DOS shell starts its prompt on a line of its own). Redirected output is left as written.
void console_end_line_on_terminal(void);

#endif

#include "base/run_end.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform.h"
#include "process/terminal.h"
#include "seam/console.h"

namespace {

const int MAX_CLEANUPS = 8;
void (*cleanups[MAX_CLEANUPS])(void);
int cleanup_count = 0;
bool finished = false;

}  // namespace

void on_run_end(void (*cleanup)(void)) {
    if (cleanup_count < MAX_CLEANUPS) cleanups[cleanup_count++] = cleanup;
}

void finish_run(void) {
    if (finished) return;
    finished = true;
    port_write(0x61, (uint8_t)(port_read(0x61) & 0xFC));
    while (cleanup_count > 0) cleanups[--cleanup_count]();
    terminal_restore();
    console_end_line_on_terminal();
}

void end_run(int exit_code) {
    finish_run();
    exit(exit_code);
}

void end_run_by_signal(int signal_number) {
    finish_run();
    signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

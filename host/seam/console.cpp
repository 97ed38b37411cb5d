// Console output: the bytes exactly as the core writes them, on standard output when the
// call returns. A reader that has gone away (EPIPE) or a terminal that has hung up (EIO)
// ends the run as an ordinary end; any other write failure ends it with exit code 2 and a
// message on standard error, as output silently lost would be a failure reported as success.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "base/report.h"
#include "base/run_end.h"
#include "base/signals.h"
#include "base/write_all.h"
#include "platform.h"
#include "seam/console.h"
#include "seam/render_progress.h"

namespace {

bool cursor_at_line_start = true;
bool quiet = false;
bool output_on_terminal = false;

[[noreturn]] void output_failed(int error) {
    if (error == EPIPE || error == EIO) {
        note_run_end_cause(StopCause::OutputClosed);
        end_run(0);
    }
    note_run_end_cause(StopCause::Error);
    report_error("cannot write to standard output: %s", strerror(error));
    end_run(2);
}

}  // namespace

extern "C" void console_write(const char* text, size_t length) {
    handle_pending_signals();
    if (quiet) return;
    if (length > 0) cursor_at_line_start = text[length - 1] == '\n';
    render_progress_before_text(cursor_at_line_start || !output_on_terminal);
    // A full pipe is waited on, signals handled meanwhile.
    if (!write_all(STDOUT_FILENO, text, length, -1, {signal_wake_fd(), handle_pending_signals}))
        output_failed(errno);
}

void console_begin(bool quiet_run) {
    quiet = quiet_run;
    output_on_terminal = isatty(STDOUT_FILENO) == 1;
    register_run_hooks({console_end_line_on_terminal, nullptr, nullptr, nullptr});
}

void console_end_line_on_terminal(void) {
    if (cursor_at_line_start || !isatty(STDOUT_FILENO)) return;
    cursor_at_line_start = true;
    ssize_t ignored = write(STDOUT_FILENO, "\n", 1);  // a hung-up terminal: nothing to do
    (void)ignored;
}

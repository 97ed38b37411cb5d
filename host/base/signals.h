// The signals a terminal program meets, handled where the program waits rather than inside
// the handlers: a handler only notes the signal and wakes the waiting poll through a pipe.
//
// SIGTERM, SIGHUP (and SIGINT, SIGQUIT until break control has them ignored): the run ends (speaker
// off, terminal restored), then the process ends by that same signal.
// SIGTSTP (Ctrl-Z): the run suspended while stopped (speaker silent, terminal restored), all
// back after the job is continued. SIGCONT after an outside SIGSTOP: every part resumed.
// SIGPIPE: ignored; a write to a closed output ends the run instead.
// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: every part's crash hook (the terminal restored)
// before the crash.
#ifndef WAVOR_SIGNALS_H
#define WAVOR_SIGNALS_H

#include <stdint.h>

#include <stdint.h>

void install_signal_handlers(void);
// Readable when a signal wants handling; poll it beside whatever a wait is for.
int signal_wake_fd(void);
// Acts on the signals noted since the last call (may not return).
void handle_pending_signals(void);
// When the stop that is being resumed began, on the monotonic clock: exact for Ctrl-Z; for a
// SIGSTOP from outside, seen only when SIGCONT comes, the last moment the run was seen
// awake (within a few milliseconds of it: the spacing of the looks and the kernel's tick).
int64_t stop_began_monotonic_ns(void);
// A wait for something outside the run (a FIFO's reader): at most `ns`, cut short by a
// signal, which is handled; then the check the key reader registered is made (Esc ends the
// run), so that such a wait never holds the run against the user. Main thread only.
void wait_outside_ns(int64_t ns);
void set_outside_wait_check(void (*check)(void));
// Whether the run is to be over now, for a wait on something outside it that cannot be cut
// short by handling a signal there (a write to a FIFO whose reader takes nothing, mid-run or
// as the run ends): a signal that ends the run has come (handled or not), the run is ending
// by Esc or a signal, or Esc has been typed (the check the key reader registered, which
// leaves the key for the key loop).
// Nothing is acted on here. Main thread only.
bool run_end_wanted_now(void);
void set_esc_typed_check(bool (*esc_typed)(void));
// From any thread (async-signal-safe): the run is to end with `exit_code` at the main
// thread's next wait, as an ordinary end.
void request_run_end(int exit_code);

#endif

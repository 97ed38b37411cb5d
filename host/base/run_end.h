// Every end of a run goes through here: the speaker switched off first, then the registered
// clean-ups (last registered first), then the terminal restored.
#ifndef WAVOR_RUN_END_H
#define WAVOR_RUN_END_H

// Adds a clean-up for the end of the run (such as finishing a recording).
void on_run_end(void (*cleanup)(void));
// Does the end of the run once; later calls do nothing.
void finish_run(void);
// finish_run, then the process exits with `exit_code`.
[[noreturn]] void end_run(int exit_code);
// finish_run, then the process ends by `signal_number` with its default action, so that the
// parent sees the signal (a shell shows 128 + n).
[[noreturn]] void end_run_by_signal(int signal_number);

#endif

// Every end of a run goes through here, and every suspend: the speaker is silenced first,
// then each part of the host that holds something (the sound, the terminal, the console)
// does what it registered for. Nothing here knows those parts; they register themselves.
#ifndef WAVOR_RUN_END_H
#define WAVOR_RUN_END_H

// What one part does at the run's end, on Ctrl-Z and after the job is continued. Any of the
// functions may be null. `on_crash` runs inside a crash's signal handler, so it must be
// async-signal-safe.
struct RunHooks {
    void (*at_end)(void);
    void (*on_suspend)(void);
    void (*on_resume)(void);
    void (*on_crash)(void);
};

// Registers a part's hooks. The end, a suspend and a crash call them last registered first;
// a resume calls them in the order registered, so each part comes back on what it sits on.
void register_run_hooks(const RunHooks& hooks);

// Why a run's tone stopped, as the log's `why` column names it.
enum class StopCause { Esc, SweepEnd, Duration, Signal, InputEnd, OutputClosed, Error };
inline constexpr StopCause STOP_CAUSES[] = {
    StopCause::Esc,      StopCause::SweepEnd,     StopCause::Duration, StopCause::Signal,
    StopCause::InputEnd, StopCause::OutputClosed, StopCause::Error};
// "esc", "sweep_end", "duration", "signal", "input_end", "output_closed", "error"
const char* stop_cause_word(StopCause cause);

// Why the run is ending, for the record of the run: the first cause noted counts. Safe from
// any thread. run_end_cause is false while none is noted.
void note_run_end_cause(StopCause cause);
bool run_end_cause(StopCause& cause);

// A file of the run (the recording, the log, the labels, the plot) could not be written
// whole: whatever else ends the run, its exit status is FILE_FAILED_EXIT_STATUS. Safe from
// any thread.
const int FILE_FAILED_EXIT_STATUS = 2;
void note_file_failed(void);
bool file_failed(void);
// The status a run that ended with `exit_code` exits with: a failed file turns success into
// failure.
int run_exit_status(int exit_code);

// Does the end of the run once; later calls do nothing.
void finish_run(void);
// finish_run, then the process exits with `exit_code`.
[[noreturn]] void end_run(int exit_code);
// finish_run, then the process ends by `signal_number` with its default action, so that the
// parent sees the signal (a shell shows 128 + n).
[[noreturn]] void end_run_by_signal(int signal_number);
// The signal the run is ending by (inside end_run_by_signal's clean-up), else 0: lets a part
// say at the end how the run was cut short.
int run_ending_signal(void);
// What Ctrl-Z does: the speaker silenced and every part suspended, then `stop`, which
// returns when the job is continued, then every part resumed and the speaker as it was.
void suspend_run(void (*stop)(void));
// After a stop the program did not prepare for (SIGSTOP from outside): every part resumed.
void resume_parts(void);
// A crash: every part's on_crash, from inside the signal handler.
void crash_parts(void);

// `signal_number` delivered now with its default action (unblocked for this call). Returns
// only if that action lets the process go on (a stop, once the job is continued).
void raise_with_default_action(int signal_number);

#endif

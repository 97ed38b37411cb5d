/*
 * Keeps the registered hooks and the state of the run's end, and drives the end, suspend, resume
 * and crash from them. Both end_run and end_run_by_signal pass through finish_run, which silences
 * the speaker and then runs the hooks backwards. The cause and the failed-file flag are atomics,
 * so other threads can set them; the hook table and the remaining state have no lock.
 */
#include "base/run_end.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include "contract.h"

#include "base/report.h"
#include "platform.h"
#include "sound/speaker.h"

namespace {

const int MAX_PARTS = 8;
RunHooks parts[MAX_PARTS];
int part_count = 0;
bool finished = false;
// Noted from any thread (a recording that fails does so on its writer thread).
std::atomic<int> end_cause{-1};
int ending_signal = 0;
std::atomic<bool> a_file_failed{false};

}  // namespace

void register_run_hooks(const RunHooks& hooks) {
    CONTRACT(part_count < MAX_PARTS,
             "each part of the host registers once, and a part left "
             "out would leave its device or terminal as the run had it");
    parts[part_count++] = hooks;
}

const char* stop_cause_word(StopCause cause) {
    switch (cause) {
        case StopCause::Esc: return "esc";
        case StopCause::SweepEnd: return "sweep_end";
        case StopCause::Duration: return "duration";
        case StopCause::Signal: return "signal";
        case StopCause::InputEnd: return "input_end";
        case StopCause::OutputClosed: return "output_closed";
        case StopCause::Error: return "error";
    }
    return "error";
}

void note_run_end_cause(StopCause cause) {
    int none = -1;
    // Stores only over -1: after Esc is noted, a later Signal leaves Esc in place.
    end_cause.compare_exchange_strong(none, (int)cause);
}

bool run_end_cause(StopCause& cause) {
    int noted = end_cause.load();
    if (noted >= 0) cause = (StopCause)noted;
    return noted >= 0;
}

void note_file_failed(void) { a_file_failed.store(true); }

bool file_failed(void) { return a_file_failed.load(); }

int run_exit_status(int exit_code) {
    // Only a 0 is replaced: with a failed file, 0 becomes 2 while 1 stays 1.
    return exit_code == 0 && file_failed() ? FILE_FAILED_EXIT_STATUS : exit_code;
}

void finish_run(void) {
    if (finished) return;
    // Set before the hooks run, so a hook that ends the run itself does not start the clean-up
    // again.
    finished = true;
    speaker_off();
    for (int i = part_count; i-- > 0;) {
        if (parts[i].at_end) parts[i].at_end();
    }
}

void end_run(int exit_code) {
    finish_run();
    exit(run_exit_status(exit_code));
}

void end_run_by_signal(int signal_number) {
    note_run_end_cause(StopCause::Signal);
    // Set before finish_run so that the at_end hooks can read it; once the run is finished it no
    // longer changes.
    if (!finished) ending_signal = signal_number;
    finish_run();
    raise_with_default_action(signal_number);
    _exit(128 + signal_number);
}

int run_ending_signal(void) { return ending_signal; }

void suspend_run(void (*stop)(void)) {
    // Silent while stopped: the gate bits are closed and given back afterwards.
    uint8_t control = port_read(SYSTEM_CONTROL_PORT);
    speaker_off();
    for (int i = part_count; i-- > 0;) {
        if (parts[i].on_suspend) parts[i].on_suspend();
    }
    stop();
    resume_parts();
    // Last, so a gate that was open opens again only after the parts have resumed.
    port_write(SYSTEM_CONTROL_PORT, control);
}

void resume_parts(void) {
    for (int i = 0; i < part_count; ++i) {
        if (parts[i].on_resume) parts[i].on_resume();
    }
}

void crash_parts(void) {
    for (int i = part_count; i-- > 0;) {
        if (parts[i].on_crash) parts[i].on_crash();
    }
}

void raise_with_default_action(int signal_number) {
    // The default action stays in place afterwards: a caller that goes on must install its handler
    // again.
    signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    // While blocked, the raised signal would only stay pending.
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

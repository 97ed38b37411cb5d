#include "base/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "base/run_end.h"
#include "base/time_units.h"

namespace {

volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t continued = 0;
// Set from other threads too: an atomic (lock-free, so also safe in a signal handler).
std::atomic<int> requested_exit{-1};
int wake_pipe[2] = {-1, -1};
void (*outside_wait_check)(void) = nullptr;
bool (*esc_typed_check)(void) = nullptr;
// Set once a byte is in the wake pipe, so a look for signals reads the pipe only when there is
// something to drain (it looks a hundred times a second of sound, in a render too).
std::atomic<bool> woken{false};
// When the main thread last looked for signals (it does every few milliseconds): an outside
// stop, which nothing sees coming, began about then. Taken from the coarse clock: it is only
// known to within the looks' spacing anyway, and a render looks a hundred times a second of
// sound.
int64_t last_look_ns = 0;
int64_t stop_began_ns = 0;

void wake(void) {
    int saved_errno = errno;
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(wake_pipe[1], &byte, 1);
        (void)ignored;
        woken.store(true);
    }
    errno = saved_errno;
}

void note_ending(int signal_number) {
    if (ending_signal == 0) ending_signal = signal_number;
    wake();
}
void note_stop(int) {
    stop_requested = 1;
    wake();
}
void note_continue(int) {
    continued = 1;
    wake();
}
void restore_and_crash(int signal_number) {
    crash_parts();
    // SA_RESETHAND has put the default action back: raising again ends the process.
    raise(signal_number);
}

void catch_signal(int signal_number, void (*handler)(int), int flags = 0) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a wait broken by the signal returns, and its caller handles it.
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Stops the process until the job is continued. In an orphaned process group the kernel
// drops the stop, and the run simply goes on.
void stop_until_continued(void) {
    raise_with_default_action(SIGTSTP);
    catch_signal(SIGTSTP, note_stop);
}

}  // namespace

void install_signal_handlers(void) {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    catch_signal(SIGTERM, note_ending);
    catch_signal(SIGHUP, note_ending);
    // Until break control ignores them, Ctrl-C and Ctrl-\ end the run cleanly too.
    catch_signal(SIGINT, note_ending);
    catch_signal(SIGQUIT, note_ending);
    catch_signal(SIGTSTP, note_stop);
    catch_signal(SIGCONT, note_continue);
    signal(SIGPIPE, SIG_IGN);
    const int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int crash : crashes) {
        catch_signal(crash, restore_and_crash, SA_RESETHAND);
    }
}

int signal_wake_fd(void) { return wake_pipe[0]; }

void set_outside_wait_check(void (*check)(void)) { outside_wait_check = check; }

void wait_outside_ns(int64_t ns) {
    pollfd wake = {wake_pipe[0], POLLIN, 0};
    poll(&wake, wake_pipe[0] >= 0 ? 1 : 0, (int)(ns / 1000000));
    handle_pending_signals();
    if (outside_wait_check != nullptr) outside_wait_check();
}

void set_esc_typed_check(bool (*esc_typed)(void)) { esc_typed_check = esc_typed; }

bool run_end_wanted_now(void) {
    StopCause cause;
    if (ending_signal != 0 || run_ending_signal() != 0) return true;
    if (run_end_cause(cause) && (cause == StopCause::Esc || cause == StopCause::Signal))
        return true;
    return esc_typed_check != nullptr && esc_typed_check();
}

void request_run_end(int exit_code) {
    int none = -1;
    requested_exit.compare_exchange_strong(none, exit_code);
    wake();
}

int64_t stop_began_monotonic_ns(void) { return stop_began_ns; }

void handle_pending_signals(void) {
    int64_t previous_look = last_look_ns;
    last_look_ns = monotonic_coarse_ns();
    // A plain look first: the exchange, a locked write, is made only when there is a wake to
    // take (this runs a hundred times a second of sound, in a render too).
    if (wake_pipe[0] >= 0 && woken.load(std::memory_order_relaxed) && woken.exchange(false)) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (ending_signal != 0) end_run_by_signal(ending_signal);
    if (requested_exit.load() >= 0) end_run(requested_exit.load());
    if (stop_requested) {
        stop_requested = 0;
        stop_began_ns = monotonic_ns();
        suspend_run(stop_until_continued);
        continued = 0;
        last_look_ns = monotonic_coarse_ns();  // the program runs again from now
    }
    if (continued) {
        continued = 0;
        stop_began_ns = previous_look != 0 ? previous_look : last_look_ns;
        resume_parts();
        last_look_ns = monotonic_coarse_ns();  // the program runs again from now
    }
}

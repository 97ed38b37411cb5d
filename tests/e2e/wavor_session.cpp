/*
 * Starts wavor as a child process on a pseudo-terminal, on pipes or with a file as its input, and
 * lets a test type to it, read what it wrote, signal it and learn how it ended. The factories open
 * the descriptors and hand the child's side to `start`, which forks and execs. Output arrives
 * through `pump` alone, which every wait calls repeatedly, so the child does not block on a full
 * pipe while a test waits. `reap` records the end once in `status_`, on which `running` and
 * `wait_exit` rely.
 */
#include "wavor_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "child_signals.h"

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// An inherited entry gives way when it has the same name, compared up to and including the '='. An
// added "TERM=x" thus replaces "TERM=xterm" (both begin "TERM=") but leaves "TERMINFO=..." alone.
// Each added string must contain an '='.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        bool replaced = false;
        for (const std::string& added : extra) {
            size_t name_end = added.find('=');
            if (text.substr(0, name_end + 1) == std::string_view(added).substr(0, name_end + 1)) {
                replaced = true;
            }
        }
        if (!replaced) result.emplace_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers lead into `words` itself, so the vector must stay alive and unchanged until the
// exec. The closing null is how execve finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: signals as a fresh process has them, then wavor.
[[noreturn]] void exec_wavor(char* const* argv, char* const* envp) {
    restore_default_signals();
    execve(WAVOR_BINARY, argv, envp);
    // Reached only if execve failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
}

// In the child of a job run: a stand-in shell. wavor runs in a process group of its own,
// in the terminal's foreground; its pid goes to `pid_out`; its end is passed on as ours.
[[noreturn]] void run_as_job(char* const* argv, char* const* envp, int pid_out,
                             bool from_background) {
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        if (!from_background) {
            // At this point the new group is still in the background, where tcsetpgrp would raise
            // SIGTTOU and stop the process.
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(STDIN_FILENO, getpid());
        }
        exec_wavor(argv, envp);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(job, job);
    // The test process knows only the helper's pid. It needs this one to signal wavor itself and
    // to look up its state.
    ssize_t ignored = write(pid_out, &job, sizeof job);
    (void)ignored;
    close(pid_out);
    int status = 0;
    if (from_background) {
        // WUNTRACED also reports a stop: a background job stops when it touches the terminal's
        // settings or reads from it. The helper then does what a shell's fg does, giving it the
        // foreground before SIGCONT, since otherwise it could stop again at once.
        while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
        }
    }
    // If the job already ended in the wait above, this call fails with ECHILD and `status` keeps
    // that end. Stops are not reported here, so a Ctrl-Z leaves the helper waiting.
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        // The helper dies of the same signal, so the test sees "killed by signal" instead of an
        // exit code.
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    switch (status.kind) {
        case ExitStatus::Exited: return out << "exit code " << status.value;
        case ExitStatus::Killed:
            return out << "killed by signal " << status.value << " (" << strsignal(status.value)
                       << ")";
        case ExitStatus::StillRunning: return out << "still running";
    }
    return out;
}

std::unique_ptr<WavorSession> WavorSession::in_terminal(Launch launch) {
    std::unique_ptr<WavorSession> run(new WavorSession);
    run->terminal_ = true;
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&run->master_, &run->slave_, nullptr, nullptr, &size) != 0) return run;
    // Taken before the child exists, so this is the state that wavor has to put back.
    tcgetattr(run->slave_, &run->settings_at_start_);
    set_nonblocking(run->master_);
    run->start(launch, run->slave_, run->slave_, run->slave_);
    return run;
}

std::unique_ptr<WavorSession> WavorSession::with_pipe(Launch launch) {
    std::unique_ptr<WavorSession> run(new WavorSession);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the spare ends out of wavor; the dup2 copies in `start` lose the flag.
    // If wavor held in[1], it would never see the end of its input after `close_input`.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return run;
    run->start(launch, in[0], out[1], err[1]);
    // While this process held out[1] or err[1], `pump` would never read the end of those streams.
    close(in[0]), close(out[1]), close(err[1]);
    run->input_ = in[1], run->out_ = out[0], run->err_ = err[0];
    set_nonblocking(run->out_), set_nonblocking(run->err_);
    return run;
}

std::unique_ptr<WavorSession> WavorSession::with_input_file(Launch launch,
                                                            const std::string& path) {
    std::unique_ptr<WavorSession> run(new WavorSession);
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int out[2], err[2];
    if (in < 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
    run->start(launch, in, out[1], err[1]);
    close(in), close(out[1]), close(err[1]);
    run->out_ = out[0], run->err_ = err[0];
    set_nonblocking(run->out_), set_nonblocking(run->err_);
    return run;
}

void WavorSession::start(const Launch& launch, int stdin_fd, int stdout_fd, int stderr_fd) {
    std::vector<std::string> argv_words = {WAVOR_BINARY};
    argv_words.insert(argv_words.end(), launch.args.begin(), launch.args.end());
    // The runs play into SDL's silent "dummy" device unless a test names a driver: no test
    // sounds through the machine's speakers, or depends on whether it has any.
    std::vector<std::string> extra = launch.env;
    bool names_driver = std::any_of(extra.begin(), extra.end(), [](const std::string& setting) {
        return setting.rfind("SDL_AUDIODRIVER=", 0) == 0;
    });
    if (!names_driver) extra.insert(extra.begin(), "SDL_AUDIODRIVER=dummy");
    std::vector<std::string> env_words = environment_with(extra);
    std::vector<char*> argv = pointers_to(argv_words);
    std::vector<char*> envp = pointers_to(env_words);
    // Pending stdio text would otherwise be copied into the child and could be written twice.
    fflush(nullptr);

    int pid_pipe[2] = {-1, -1};
    if (launch.as_job && pipe2(pid_pipe, O_CLOEXEC) != 0) return;
    pid_t child = fork();
    if (child == 0) {
        if (terminal_) {
            // A master end left open in the child would keep the terminal alive after `hang_up`.
            close(master_);
            // Makes the child a session leader with this as its controlling terminal, so typed
            // control characters and a hangup raise signals as in a real one.
            login_tty(stdin_fd);
        } else {
            dup2(stdin_fd, STDIN_FILENO);
            dup2(stdout_fd, STDOUT_FILENO);
            dup2(stderr_fd, STDERR_FILENO);
        }
        if (launch.as_job && terminal_)
            run_as_job(argv.data(), envp.data(), pid_pipe[1], launch.from_background);
        exec_wavor(argv.data(), envp.data());
    }
    pid_ = child;
    if (launch.as_job && terminal_) {
        // With this copy closed, a helper that dies before writing makes the read return 0. `job`
        // then stays -1 and the session counts as not running.
        close(pid_pipe[1]);
        helper_pid_ = child;
        pid_t job = -1;
        while (read(pid_pipe[0], &job, sizeof job) < 0 && errno == EINTR) {
        }
        close(pid_pipe[0]);
        pid_ = job;
    }
}

WavorSession::~WavorSession() {
    if (running()) {
        kill(pid_, SIGKILL);
        if (helper_pid_ > 0) kill(helper_pid_, SIGKILL);
        reap(true);
    }
    for (int fd : {master_, slave_, input_, out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

void WavorSession::send(std::string_view bytes) {
    int fd = terminal_ ? master_ : input_;
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EAGAIN) {
            // The terminal takes no more for now; reading wavor's output meanwhile lets it get on
            // and read its keys.
            pump(1ms);
            continue;
        }
        if (written <= 0) return;
        bytes.remove_prefix((size_t)written);
    }
}

void WavorSession::close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void WavorSession::close_output() {
    // Keeps what had arrived before the reader goes away.
    pump(0ms);
    if (out_ >= 0) close(out_);
    out_ = -1;
}

// Reads what has arrived, waiting at most `timeout` for the first of it.
void WavorSession::pump(Milliseconds timeout) {
    pollfd waits[2];
    int count = 0;
    if (terminal_) {
        if (master_ >= 0) waits[count++] = {master_, POLLIN, 0};
    } else {
        if (out_ >= 0) waits[count++] = {out_, POLLIN, 0};
        if (err_ >= 0) waits[count++] = {err_, POLLIN, 0};
    }
    if (count == 0) {
        // With no stream left, sleeping keeps the callers' loops from spinning until their
        // deadlines.
        if (timeout.count() > 0) usleep((useconds_t)timeout.count() * 1000);
        return;
    }
    if (poll(waits, (nfds_t)count, (int)timeout.count()) <= 0) return;
    for (int i = 0; i < count; ++i) {
        if (waits[i].revents == 0) continue;
        char bytes[4096];
        for (;;) {
            ssize_t got = read(waits[i].fd, bytes, sizeof bytes);
            if (got <= 0) {
                if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    // The writing end is gone: nothing more will come from it.
                    if (waits[i].fd == out_)
                        close(out_), out_ = -1;
                    else if (waits[i].fd == err_)
                        close(err_), err_ = -1;
                }
                break;
            }
            if (waits[i].fd == err_) {
                errors_.append(bytes, (size_t)got);
                continue;
            }
            if (!terminal_) {
                output_.append(bytes, (size_t)got);
                continue;
            }
            // Undoes the terminal's "\n" to "\r\n" conversion. A '\r' is held back until the next
            // byte, even across reads: "a\r\nb" becomes "a\nb", while "a\rb" stays as it is.
            for (ssize_t k = 0; k < got; ++k) {
                char byte = bytes[k];
                if (last_was_cr_ && byte != '\n') output_.push_back('\r');
                last_was_cr_ = byte == '\r';
                if (!last_was_cr_) output_.push_back(byte);
            }
        }
    }
}

// The search starts at `cursor_`, just after the last match, so waiting twice for the same text
// needs two occurrences. A failed wait leaves the cursor where it was.
bool WavorSession::wait_for(std::string_view text, Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        size_t found = output_.find(text, cursor_);
        if (found != std::string::npos) {
            cursor_ = found + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (!running()) {
            // Text written just before the end may still be unread; if it is there, the next round
            // finds it and moves the cursor.
            pump(0ms);
            if (output_.find(text, cursor_) == std::string::npos) return false;
            continue;
        }
        pump(std::min(left, Milliseconds(20)));
    }
}

const std::string& WavorSession::output() {
    pump(0ms);
    return output_;
}

const std::string& WavorSession::errors() {
    pump(0ms);
    return errors_;
}

void WavorSession::pause(Milliseconds time) {
    auto deadline = Clock::now() + time;
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        // The cast rounds down, so 0.4 ms left would give a zero wait and a busy loop; the extra 1
        // ms prevents that.
        pump(std::min(std::chrono::duration_cast<Milliseconds>(deadline - now) + 1ms,
                      Milliseconds(20)));
    }
}

void WavorSession::signal(int signal_number) {
    // The guard matters: kill with -1 would signal every process this user may signal, and with 0
    // the test's own group.
    if (pid_ > 0) kill(pid_, signal_number);
}

void WavorSession::hang_up() {
    pump(0ms);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
}

// In a job run wavor is the helper's child, not ours, so the helper is waited for and its end
// stands for wavor's. Once an end is recorded, later calls return at once.
void WavorSession::reap(bool wait) {
    if (status_.kind != ExitStatus::StillRunning || pid_ <= 0) return;
    pid_t child = helper_pid_ > 0 ? helper_pid_ : pid_;
    int status = 0;
    pid_t done = waitpid(child, &status, wait ? 0 : WNOHANG);
    if (done != child) return;
    if (WIFEXITED(status)) status_ = ExitStatus::code(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) status_ = ExitStatus::signal(WTERMSIG(status));
}

bool WavorSession::running() {
    reap(false);
    return pid_ > 0 && status_.kind == ExitStatus::StillRunning;
}

ExitStatus WavorSession::wait_exit(Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline) pump(10ms);
    if (running()) {
        kill(pid_, SIGKILL);
        if (helper_pid_ > 0) kill(helper_pid_, SIGKILL);
        reap(true);
        pump(0ms);
        // Not `status_`, which now holds our own SIGKILL: a timeout must not look like wavor being
        // killed.
        return ExitStatus{};
    }
    // What was written just before the end.
    for (int i = 0; i < 5; ++i) pump(i == 0 ? 20ms : 0ms);
    return status_;
}

char WavorSession::process_state() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads like "1234 (wavor) T 1 ...". The name may itself contain ')', so the last one
    // is sought; the state letter stands two places after it.
    size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() ? '?' : text[name_end + 2];
}

termios WavorSession::settings_now() const {
    termios now{};
    // The slave end stays open here, so the settings can be read even after wavor has ended.
    tcgetattr(slave_, &now);
    return now;
}

bool WavorSession::terminal_as_at_start() const {
    return terminal_ && same_settings(settings_now(), settings_at_start_);
}

// Compares field by field, since the bytes of a whole termios may include padding.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_settings(const termios& settings) {
    std::ostringstream out;
    out << std::hex << "iflag " << settings.c_iflag << " oflag " << settings.c_oflag << " cflag "
        << settings.c_cflag << " lflag " << settings.c_lflag << " cc";
    // cc_t is a character type and would print as a raw control character without the cast.
    for (cc_t c : settings.c_cc) out << ' ' << (int)c;
    return out.str();
}

// Each key goes out only after its page has shown, and the first missing page ends the chain with
// false. The last key is sent without waiting for its effect.
bool pass_start_pages(WavorSession& run) {
    return run.wait_for("Press ANY key") && (run.send(" "), run.wait_for("Press ANY key")) &&
           (run.send(" "), run.wait_for("(N,y)?")) &&
           (run.send("n"), run.wait_for("Press ANY key to begin program.")) &&
           (run.send(" "), true);
}

std::vector<std::string> report_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Frequency requested=")) lines.push_back(line);
    }
    return lines;
}

}  // namespace e2e

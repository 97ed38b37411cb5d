/*
 * Runs the wavor binary as a child process and talks to it over a pseudo-terminal or pipes. The
 * factories choose the child's streams, and start() launches it and keeps its pids and
 * descriptors. After that the work rests on two private steps: pump() moves arrived bytes into
 * output_ and errors_, and reap() notes the end of the run in status_. No thread reads in the
 * background, so wait_for(), pause() and wait_exit() pump in short slices, which also keeps the
 * child from blocking on a full pipe or terminal.
 */
#include "wavor_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "child_process.h"

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Adds the flag to those already set. pump() reads until EAGAIN, so a blocking descriptor would
// hang the test once it was drained.
void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    switch (status.kind) {
        case ExitStatus::Exited: return out << "exit code " << status.value;
        case ExitStatus::Killed:
            return out << "killed by signal " << status.value << " (" << strsignal(status.value)
                       << ")";
        case ExitStatus::StillRunning: return out << "still running";
    }
    // Reached only if kind holds a value outside the enum.
    return out;
}

std::unique_ptr<WavorSession> WavorSession::in_terminal(Launch launch) {
    std::unique_ptr<WavorSession> run(new WavorSession);
    run->terminal_ = true;
    // On failure the session comes back with pid_ still -1: running() is false, wait_for() finds
    // nothing and wait_exit() returns StillRunning, so the test fails at its first check.
    if (!open_pseudo_terminal(run->master_, run->slave_, launch.columns)) return run;
    // Read before the child exists, so these are the settings from before wavor could change them.
    tcgetattr(run->slave_, &run->settings_at_start_);
    set_nonblocking(run->master_);
    ChildLaunch child;
    child.in = child.out = child.err = ChildStream::descriptor(run->slave_);
    child.terminal = run->slave_;
    // from_background counts only together with as_job; alone it changes nothing.
    if (launch.as_job)
        child.job = launch.from_background ? JobControl::Background : JobControl::Foreground;
    run->start(launch, child);
    return run;
}

std::unique_ptr<WavorSession> WavorSession::with_pipe(Launch launch) {
    std::unique_ptr<WavorSession> run(new WavorSession);
    ChildLaunch child;
    child.in = child.out = child.err = ChildStream::pipe();
    run->start(launch, child);
    return run;
}

std::unique_ptr<WavorSession> WavorSession::with_input_file(Launch launch,
                                                            const std::string& path) {
    std::unique_ptr<WavorSession> run(new WavorSession);
    ChildLaunch child;
    child.in = ChildStream::read_file(path);
    child.out = child.err = ChildStream::pipe();
    run->start(launch, child);
    return run;
}

void WavorSession::start(const Launch& launch, ChildLaunch child) {
    child.words = {WAVOR_BINARY};
    child.words.insert(child.words.end(), launch.args.begin(), launch.args.end());
    // The runs play into SDL's silent "dummy" device unless a test names a driver: no test
    // sounds through the machine's speakers, or depends on whether it has any.
    child.env = launch.env;
    bool names_driver = std::any_of(child.env.begin(), child.env.end(), [](const std::string& s) {
        return s.starts_with("SDL_AUDIODRIVER=");
    });
    if (!names_driver) child.env.insert(child.env.begin(), "SDL_AUDIODRIVER=dummy");
    Child started = start_child(child);
    pid_ = started.pid;
    helper_pid_ = started.shell_pid;
    input_ = started.in;
    out_ = started.out;
    err_ = started.err;
    // input_ stays blocking: a write to a full pipe waits there, so the EAGAIN branch of send()
    // serves the terminal's master end.
    if (out_ >= 0) set_nonblocking(out_);
    if (err_ >= 0) set_nonblocking(err_);
}

WavorSession::~WavorSession() {
    if (running()) {
        kill(pid_, SIGKILL);
        // reap() waits for the helper when there is one, so it must be killed too or the wait
        // could block.
        if (helper_pid_ > 0) kill(helper_pid_, SIGKILL);
        reap(true);
    }
    // A descriptor closed earlier was set to -1, so none is closed twice.
    for (int fd : {master_, slave_, input_, out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

void WavorSession::send(std::string_view bytes) {
    int fd = terminal_ ? master_ : input_;
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EAGAIN) {
            // The terminal takes no more input for now. Reading its output meanwhile lets a child
            // that is stuck writing go on and read its keys.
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
    // Keeps what was written before the close; those bytes would be lost with the descriptor.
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
        // With nothing left to poll, the wait must still take time, or the loops in pause() and
        // wait_exit() would spin.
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
                // EAGAIN means drained and EINTR is left for the next pump; neither closes the
                // descriptor.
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
            for (ssize_t k = 0; k < got; ++k) {
                char byte = bytes[k];
                // A carriage return is held back until the next byte shows whether it belongs to a
                // line end: "a\r\nb" is stored as "a\nb", but "a\rb" keeps its "\r". The flag is a
                // member because the pair may be split between two reads.
                if (last_was_cr_ && byte != '\n') output_.push_back('\r');
                last_was_cr_ = byte == '\r';
                if (!last_was_cr_) output_.push_back(byte);
            }
        }
    }
}

bool WavorSession::wait_for(std::string_view text, Milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        size_t found = output_.find(text, cursor_);
        if (found != std::string::npos) {
            // Moved only on success, so after a failed wait the next one searches the same text
            // again.
            cursor_ = found + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (!running()) {
            // The run may have written its last text between the previous pump and its end, so one
            // more read comes before giving up. If the text is there, the search at the top of the
            // loop finds it and moves the cursor.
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
        // The cast drops fractions: with 0.4 ms left it gives 0, and without the added millisecond
        // the loop would spin until the deadline.
        pump(std::min(std::chrono::duration_cast<Milliseconds>(deadline - now) + 1ms,
                      Milliseconds(20)));
    }
}

void WavorSession::signal(int signal_number) {
    // Goes to wavor itself, not to the helper of a job run.
    if (pid_ > 0) kill(pid_, signal_number);
}

void WavorSession::hang_up() {
    pump(0ms);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
}

void WavorSession::reap(bool wait) {
    // A child can be waited for once only, so nothing is asked after its end is known.
    if (status_.kind != ExitStatus::StillRunning || pid_ <= 0) return;
    // waitpid works only on direct children. In a job run that is the helper, so its status stands
    // for the run's.
    pid_t child = helper_pid_ > 0 ? helper_pid_ : pid_;
    int status = 0;
    // Without WUNTRACED a stopped child is not reported, so a run halted by Ctrl-Z still counts as
    // running.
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
        // A default status, so a timeout reads as StillRunning and not as the SIGKILL just sent.
        return ExitStatus{};
    }
    // What was written just before the end.
    for (int i = 0; i < 5; ++i) pump(i == 0 ? 20ms : 0ms);
    return status_;
}

char WavorSession::process_state() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line looks like "1234 (wavor) S 1 ...". The name may itself contain a parenthesis, so
    // the last one is sought; the state letter stands two characters after it. A process that is
    // gone has no such file and gives '?'.
    size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() ? '?' : text[name_end + 2];
}

termios WavorSession::settings_now() const {
    // Stays all zero if the terminal cannot be asked, as after hang_up().
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

bool WavorSession::terminal_as_at_start() const {
    return terminal_ && same_settings(settings_now(), settings_at_start_);
}

bool same_settings(const termios& a, const termios& b) {
    // Compared by field because a memcmp of the whole structure could also compare padding bytes.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_settings(const termios& settings) {
    std::ostringstream out;
    out << std::hex << "iflag " << settings.c_iflag << " oflag " << settings.c_oflag << " cflag "
        << settings.c_cflag << " lflag " << settings.c_lflag << " cc";
    // cc_t is a character type; without the cast the stream would write raw control characters.
    for (cc_t c : settings.c_cc) out << ' ' << (int)c;
    return out.str();
}

bool pass_start_pages(WavorSession& run) {
    // The && chain sends each key only after its prompt has come, and stops at the first that does
    // not. The same text can be awaited twice because wait_for() goes on from the end of the last
    // match.
    return run.wait_for("Press ANY key") && (run.send(" "), run.wait_for("Press ANY key")) &&
           (run.send(" "), run.wait_for("(N,y)?")) &&
           (run.send("n"), run.wait_for("Press ANY key to begin program.")) &&
           (run.send(" "), true);
}

std::vector<std::string> report_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // Only a line that begins with the text counts; a last line without its newline is
        // included.
        if (line.starts_with("Frequency requested=")) lines.push_back(line);
    }
    return lines;
}

}  // namespace e2e

// Drives the real wavor binary as a user would: in a pseudo-terminal, or with its standard
// input a pipe or a file and its output captured. Keys go in with send(), output is read
// back with wait_for() and output(), and the run's end with wait_exit().
//
//   auto run = WavorSession::in_terminal({"440"});
//   pass_start_pages(*run);                       // title, disclaimer, "n", summary
//   ASSERT_TRUE(run->wait_for("Frequency requested= 440 Hz"));
//   run->send("\x1b");
//   EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
//   EXPECT_TRUE(run->terminal_as_at_start());
#ifndef WAVOR_E2E_SESSION_H
#define WAVOR_E2E_SESSION_H

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// How a run ended.
struct ExitStatus {
    enum Kind { Exited, Killed, StillRunning } kind = StillRunning;
    int value = 0;  // the exit code, or the signal that ended it

    static ExitStatus code(int exit_code) { return {Exited, exit_code}; }
    static ExitStatus signal(int signal_number) { return {Killed, signal_number}; }
    bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct Launch {
    std::vector<std::string> args;      // the words after the program name
    std::vector<std::string> env = {};  // NAME=value added to (or replacing in) the environment
    // Terminal only: run wavor as a job of its own process group (its parent standing in
    // for a shell), so that Ctrl-Z really stops it and SIGCONT continues it.
    bool as_job = false;
    // With as_job: the job starts in the background, as "wavor &" does, and is brought to
    // the foreground and continued, as "fg" does, once it stops to wait for the terminal.
    bool from_background = false;
    // Terminal only: its width (it has 25 rows).
    int columns = 80;
};

class WavorSession {
public:
    // Standard input, output and error are a new pseudo-terminal (80x25 unless `columns` says), the run's
    // controlling terminal, in the settings a fresh terminal has (cooked, echo on).
    static std::unique_ptr<WavorSession> in_terminal(Launch launch);
    static std::unique_ptr<WavorSession> in_terminal(std::vector<std::string> args) {
        return in_terminal(Launch{std::move(args)});
    }
    // Standard input a pipe that send() writes to and close_input() closes; standard output
    // and error captured apart.
    static std::unique_ptr<WavorSession> with_pipe(Launch launch);
    // Standard input the file at `path`; standard output and error captured apart.
    static std::unique_ptr<WavorSession> with_input_file(Launch launch, const std::string& path);

    ~WavorSession();  // a run still going is killed
    WavorSession(const WavorSession&) = delete;
    WavorSession& operator=(const WavorSession&) = delete;

    // Types `bytes` (terminal) or writes them to the pipe.
    void send(std::string_view bytes);
    void close_input();
    // Pipe and file runs: stops reading standard output, so that the run's next write meets
    // a closed pipe.
    void close_output();

    // Waits until `text` appears in the output after the end of the text last waited for;
    // true when it did within `timeout`. Waiting twice for the same text finds it twice.
    bool wait_for(std::string_view text, Milliseconds timeout = 5s);
    // Everything written to standard output so far (in a terminal: what the terminal
    // showed, "\r\n" read as "\n"), and to standard error (pipe and file runs).
    const std::string& output();
    const std::string& errors();
    // Lets the run go on for `time` while its output is collected.
    void pause(Milliseconds time);

    void signal(int signal_number);
    // Terminal runs: closes the terminal's far end, as when a terminal window is closed.
    void hang_up();
    // Waits for the end of the run; after `timeout` it is killed and StillRunning returned.
    ExitStatus wait_exit(Milliseconds timeout = 5s);
    bool running();
    pid_t pid() const { return pid_; }
    // Terminal runs: wavor's own state letter from /proc ('S' sleeping, 'T' stopped, ...).
    char process_state() const;

    // Terminal runs: the settings the terminal was made with, and its settings now.
    const termios& settings_at_start() const { return settings_at_start_; }
    termios settings_now() const;
    bool terminal_as_at_start() const;

private:
    WavorSession() = default;
    void start(const Launch& launch, ChildLaunch child);
    void pump(Milliseconds timeout);
    void reap(bool wait);

    pid_t pid_ = -1;
    pid_t helper_pid_ = -1;  // the stand-in shell of a job run
    bool terminal_ = false;
    int master_ = -1, slave_ = -1;
    int input_ = -1, out_ = -1, err_ = -1;
    termios settings_at_start_{};
    std::string output_, errors_;
    bool last_was_cr_ = false;
    size_t cursor_ = 0;
    ExitStatus status_;
};

// Same terminal settings, field by field.
bool same_settings(const termios& a, const termios& b);
std::string describe_settings(const termios& settings);

// Through the start-up pages to the tone: a key at the title page and the disclaimer, "n"
// at the instructions question, a key at the run summary. Waits for each prompt by its
// text; false (with the output so far in the failure) when one does not come.
bool pass_start_pages(WavorSession& run);

// The report lines in the output, in order.
std::vector<std::string> report_lines(const std::string& output);

}  // namespace e2e

#endif

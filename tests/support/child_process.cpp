/*
 * Starts a program for a test with chosen streams, environment, folder, limits and terminal.
 * start_child resolves the program, builds its arguments and opens the streams before it forks;
 * the child then only rearranges descriptors, applies the settings and executes. For a job run,
 * the forked process acts as a small shell that forks the program again and sends its pid back
 * through a pipe. The pipe ends left in the returned Child are the caller's to close.
 */
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

namespace {

// The test's environment with `extra` added, each NAME=value replacing one of the same name.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        bool replaced = false;
        for (const std::string& added : extra) {
            // The name keeps its '=', so PATH=x replaces PATH=... but leaves PATHS=... alone.
            std::string_view name = std::string_view(added).substr(0, added.find('=') + 1);
            if (text.starts_with(name)) replaced = true;
        }
        if (!replaced) result.emplace_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers lead into `words`, which must outlive them unchanged. execve finds the end of the
// list by the null.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program's path: as given when it has a slash, else the first match on PATH.
std::string program_path(const std::string& program) {
    // A relative path with a slash is resolved by execve after the child's chdir, so it counts
    // from the launch folder.
    if (program.find('/') != std::string::npos) return program;
    const char* path = getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        size_t end = folders.find(':');
        std::string candidate = std::string(folders.substr(0, end)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    // Not found on PATH: the bare name goes to execve, and if that fails the child ends with 127.
    return program;
}

// One standard stream, opened on the test's side: `child_fd` becomes the child's stream,
// `test_fd` is the test's end of a pipe.
struct OpenedStream {
    // -1 leaves the child with the stream it inherits.
    int child_fd = -1;
    int test_fd = -1;
    bool opened_here = false;  // child_fd is closed in the test once the child has it
};

bool open_stream(const ChildStream& stream, bool child_reads, OpenedStream& opened,
                 std::string& error) {
    switch (stream.kind) {
        case ChildStream::Inherited: return true;
        // The caller's descriptor stays the caller's: returning here leaves opened_here false, so
        // start_child does not close it.
        case ChildStream::Descriptor: opened.child_fd = stream.fd; return true;
        case ChildStream::Null: opened.child_fd = open("/dev/null", O_RDWR | O_CLOEXEC); break;
        case ChildStream::ReadFile:
            // Paths are opened in the test before the child changes folder, so relative ones count
            // from the test's folder.
            opened.child_fd = open(stream.path.c_str(), O_RDONLY | O_CLOEXEC);
            break;
        case ChildStream::WriteFile:
            opened.child_fd =
                open(stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            break;
        case ChildStream::Pipe: {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) break;
            // The child reads its standard input and writes the other two, so the test keeps the
            // opposite end.
            opened.child_fd = child_reads ? ends[0] : ends[1];
            opened.test_fd = child_reads ? ends[1] : ends[0];
            break;
        }
    }
    opened.opened_here = true;
    if (opened.child_fd < 0) error = stream.path + ": " + strerror(errno);
    return opened.child_fd >= 0;
}

// In the child: `fd` as standard stream `target`, kept across exec.
void become_stream(int fd, int target) {
    if (fd < 0) return;
    if (fd == target) {
        // dup2 onto the same number would change nothing and leave close-on-exec set, so the flag
        // is cleared by hand. A real duplicate starts without it.
        fcntl(fd, F_SETFD, 0);
    } else {
        dup2(fd, target);
    }
}

// In the child: every signal at its default action and none blocked.
void restore_default_signals() {
    // Ignored signals and the blocked mask survive exec, so the program would otherwise start with
    // the test's. The calls for SIGKILL and SIGSTOP fail without effect.
    for (int n = 1; n < NSIG; ++n) signal(n, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child of a job run: a stand-in shell. The program runs in a process group of its
// own, in the terminal's foreground; its pid goes to `pid_out`; its end is passed on as ours.
[[noreturn]] void run_as_job(const char* program, char* const* argv, char* const* envp, int pid_out,
                             bool from_background) {
    pid_t job = fork();
    if (job == 0) {
        // Both sides set the group, so it exists whichever process runs first.
        setpgid(0, 0);
        if (!from_background) {
            // Taking the foreground from a background group raises SIGTTOU, which would stop the
            // job here. The default returns before exec because an ignored signal would stay
            // ignored in the program. Standard input has to be the terminal.
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
        }
        execve(program, argv, envp);
        _exit(127);
    }
    setpgid(job, job);
    ssize_t ignored = write(pid_out, &job, sizeof job);
    (void)ignored;
    close(pid_out);
    int status = 0;
    if (from_background) {
        // WUNTRACED makes this wait return on a stop as well as an end. A job that stops in the
        // background is given the terminal and continued, as a shell's fg does.
        while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
        }
    }
    // If the wait above already collected the job's end, this one fails with ECHILD and leaves
    // `status` as it was.
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        // Dying by the same signal lets the test see the job's end as if it were its direct
        // child's: SIGTERM stays SIGTERM, and exit code 3 stays 3 below.
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

Child start_child(const ChildLaunch& launch) {
    Child child;
    if (launch.words.empty()) {
        child.error = "no program to start";
        return child;
    }
    // The search uses the test's own PATH, even when launch.env sets another.
    std::string program = program_path(launch.words[0]);
    // Copies, because argv needs writable characters; `words` and `env` must stay in place until
    // the child has executed.
    std::vector<std::string> words = launch.words;
    std::vector<std::string> env = environment_with(launch.env);
    std::vector<char*> argv = pointers_to(words);
    std::vector<char*> envp = pointers_to(env);

    OpenedStream streams[3];
    const ChildStream* wanted[3] = {&launch.in, &launch.out, &launch.err};
    bool ready = true;
    for (int i = 0; i < 3 && ready; ++i)
        ready = open_stream(*wanted[i], i == 0, streams[i], child.error);
    // Job control without a terminal is ignored and the program is started directly.
    bool as_job = launch.job != JobControl::None && launch.terminal >= 0;
    int pid_pipe[2] = {-1, -1};
    if (ready && as_job && pipe2(pid_pipe, O_CLOEXEC) != 0) {
        child.error = std::string("pipe: ") + strerror(errno);
        ready = false;
    }

    // Stays -1 when preparation failed, so that case and a failed fork share the cleanup below.
    pid_t pid = -1;
    if (ready) {
        fflush(nullptr);
        pid = fork();
        if (pid < 0) child.error = std::string("fork: ") + strerror(errno);
    }
    if (pid == 0) {
        restore_default_signals();
        if (launch.terminal >= 0) {
            // Only a session leader without a controlling terminal can take one, so setsid comes
            // before TIOCSCTTY.
            setsid();
            ioctl(launch.terminal, TIOCSCTTY, 0);
        }
        for (int i = 0; i < 3; ++i) become_stream(streams[i].child_fd, i);
        // A descriptor of the test's (a terminal's far end) stays the child's only as its streams.
        for (int i = 0; i < 3; ++i) {
            if (streams[i].child_fd > 2) fcntl(streams[i].child_fd, F_SETFD, FD_CLOEXEC);
        }
        if (launch.terminal > 2) fcntl(launch.terminal, F_SETFD, FD_CLOEXEC);
        if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(127);
        if (launch.file_size_limit >= 0) {
            rlimit limit = {(rlim_t)launch.file_size_limit, (rlim_t)launch.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The group goes first: once the user is changed, the process may no longer have the right
        // to change its group.
        if (launch.user_id >= 0 &&
            (setgid((gid_t)launch.user_id) != 0 || setuid((uid_t)launch.user_id) != 0))
            _exit(126);
        if (as_job) {
            run_as_job(program.c_str(), argv.data(), envp.data(), pid_pipe[1],
                       launch.job == JobControl::Background);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }

    // The test must drop its copies of the child's ends, or reading the child's output would not
    // reach end of file when the child exits.
    for (OpenedStream& stream : streams) {
        if (stream.opened_here && stream.child_fd >= 0) close(stream.child_fd);
    }
    if (pid < 0) {
        for (OpenedStream& stream : streams) {
            if (stream.test_fd >= 0) close(stream.test_fd);
        }
        for (int fd : pid_pipe) {
            if (fd >= 0) close(fd);
        }
        return child;
    }
    child.pid = pid;
    child.in = streams[0].test_fd;
    child.out = streams[1].test_fd;
    child.err = streams[2].test_fd;
    if (as_job) {
        // With the test's write end closed, a shell that dies before reporting gives end of file
        // instead of a hang, and `job` stays -1.
        close(pid_pipe[1]);
        child.shell_pid = pid;
        pid_t job = -1;
        while (read(pid_pipe[0], &job, sizeof job) < 0 && errno == EINTR) {
        }
        close(pid_pipe[0]);
        // The job is a grandchild, so the test can signal this pid but must wait on shell_pid.
        child.pid = job;
    }
    return child;
}

bool open_pseudo_terminal(int& master, int& far_end, int columns) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = (unsigned short)columns;
    if (openpty(&master, &far_end, nullptr, nullptr, &size) != 0) return false;
    // openpty takes no close-on-exec flag, so it is set afterwards; a program holding the master
    // would keep the terminal from hanging up when the test closes it.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(far_end, F_SETFD, FD_CLOEXEC);
    return true;
}

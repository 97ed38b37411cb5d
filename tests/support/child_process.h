// Starts a program as a child process for a test: its words, environment, standard streams
// (files, pipes, a pseudo-terminal as its controlling terminal), working folder and limits.
// Everything is prepared before the fork, so the child only makes system calls before the
// program starts (the test process may have threads). The child starts with every signal at
// its default action and none blocked, as a process a shell starts has them.
//
//   ChildLaunch launch;
//   launch.words = {WAVOR_BINARY, "--version"};
//   launch.out = ChildStream::pipe();
//   Child child = start_child(launch);   // read child.out, then waitpid(child.pid, ...)
#ifndef WAVOR_TEST_CHILD_PROCESS_H
#define WAVOR_TEST_CHILD_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// What one of the child's standard streams is.
struct ChildStream {
    enum Kind { Inherited, Null, Pipe, ReadFile, WriteFile, Descriptor };
    Kind kind = Inherited;
    std::string path;  // ReadFile, WriteFile (created or truncated, mode 0600)
    int fd = -1;       // Descriptor: an open descriptor of the test, such as a terminal's

    static ChildStream inherited() { return {}; }
    static ChildStream null() { return {Null, {}, -1}; }
    // A new pipe; the test's end is in the Child that start_child returns.
    static ChildStream pipe() { return {Pipe, {}, -1}; }
    static ChildStream read_file(std::string path) { return {ReadFile, std::move(path), -1}; }
    static ChildStream write_file(std::string path) { return {WriteFile, std::move(path), -1}; }
    static ChildStream descriptor(int fd) { return {Descriptor, {}, fd}; }
};

// How the child of a terminal run is placed among the terminal's process groups.
enum class JobControl {
    None,        // the child leads the terminal's session and is in its foreground
    Foreground,  // a job of its own under a stand-in shell, in the terminal's foreground
    // The same, started in the background ("program &"); once it stops for the terminal, the
    // shell brings it to the foreground and continues it, as "fg" does.
    Background,
};

struct ChildLaunch {
    // The program and its arguments; a program without a slash is looked for on PATH.
    std::vector<std::string> words;
    // NAME=value, added to the test's own environment or replacing the same name there.
    std::vector<std::string> env;
    ChildStream in, out, err;
    // A pseudo-terminal's far end (-1: none): the child gets a session of its own with it as
    // the controlling terminal. Its streams are still as `in`, `out` and `err` say.
    int terminal = -1;
    // With `terminal`: run the program as a job (its pid is then Child::pid, the stand-in
    // shell's Child::shell_pid; the shell ends as the job does, by the same exit code or signal).
    JobControl job = JobControl::None;
    std::string folder;         // the working folder; empty: the test's own
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes; -1: none
    int user_id = -1;           // run as this user and the group of that number; -1: as the test
};

struct Child {
    pid_t pid = -1;        // the program; -1 when it could not be started
    pid_t shell_pid = -1;  // the stand-in shell of a job, the process to wait for; else -1
    int in = -1, out = -1, err = -1;  // the test's ends of the Pipe streams (close-on-exec)
    std::string error;                // why it could not be started
    // The process whose end is the run's end: the shell of a job, else the program.
    pid_t waited() const { return shell_pid > 0 ? shell_pid : pid; }
};

Child start_child(const ChildLaunch& launch);

// A new 80x25 pseudo-terminal in the settings a fresh terminal has (cooked, echo on); both
// ends close-on-exec, so a child has the far end only as the streams it is given.
bool open_pseudo_terminal(int& master, int& far_end, int columns = 80);

#endif

// A recording streamed to standard output meets what pipes do: a pipe set non-blocking is
// waited on when full, and a reader that goes away ends the run as an ordinary end, logged as
// output_closed; a stream that cannot be written is logged as an error.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

// Returns an empty string when the file cannot be opened or has no lines, so a missing log makes
// the find checks fail rather than crash. The newline that ends the file adds no empty last line.
std::string last_line(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
}

// Blocks until the child ends. A death by signal stays distinct from an exit code, so a run killed
// by SIGPIPE cannot pass for code 0.
ExitStatus wait_for(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? ExitStatus::code(WEXITSTATUS(raw)) : ExitStatus::signal(WTERMSIG(raw));
}

struct Streamed {
    ExitStatus status;
    size_t bytes = 0;
    std::string errors;
};

// A render of `seconds` streamed as `type` into a pipe the program finds non-blocking, read
// slowly; with `stop_after`, the reader goes away after that many bytes.
Streamed stream_into_pipe(const std::string& type, const std::string& log, double seconds,
                          size_t stop_after = 0) {
    Streamed result;
    int ends[2];
    // Close-on-exec keeps the child from inheriting the read end. If it held one, closing ours
    // would not break the pipe.
    if (pipe2(ends, O_CLOEXEC) != 0) return result;
    // The flag belongs to the open pipe end, so the child finds it set on its standard output. The
    // read end is separate and still blocks.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    ChildLaunch launch;
    launch.words = {WAVOR_BINARY,
                    "--render",
                    "--quiet",
                    "--output=-",
                    "--type=" + type,
                    "--rate=8000",
                    "--log=" + log,
                    "--duration=" + std::to_string(seconds),
                    "440"};
    launch.in = ChildStream::null();
    launch.out = ChildStream::descriptor(ends[1]);
    launch.err = ChildStream::pipe();
    Child child = start_child(launch);
    // While this copy of the write end stays open, the read loop below never sees end of file.
    close(ends[1]);
    if (child.pid < 0) {
        result.errors = child.error;
        close(ends[0]);
        return result;
    }
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
        result.bytes += (size_t)got;
        // Zero means read to the end. The count can pass the limit: full reads of 512 stop a limit
        // of 4000 at 4096.
        if (stop_after > 0 && result.bytes >= stop_after) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // This has to come before errors are read to their end: a child still waiting for room in the
    // pipe would never exit, and both sides would hang.
    close(ends[0]);
    for (ssize_t got; (got = read(child.err, buffer, sizeof buffer)) > 0;)
        result.errors.append(buffer, (size_t)got);
    close(child.err);
    result.status = wait_for(child.pid);
    return result;
}

struct WholeStream {
    const char* type;
    // 8000 samples of 2 bytes make 16000; the au header adds 28, giving 16028.
    size_t bytes;  // one second at 8000 samples a second, 16 bits, with the type's header
};

class NonBlockingPipe : public testing::TestWithParam<WholeStream> {};

TEST_P(NonBlockingPipe, TakesTheWholeStream) {
    sound_e2e::ScratchFolder folder;
    std::string log = folder.path("log.csv");
    Streamed run = stream_into_pipe(GetParam().type, log, 1.0);
    EXPECT_EQ(run.status, ExitStatus::code(0)) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.bytes, GetParam().bytes);
    EXPECT_NE(last_line(log).find(",stop,,duration,"), std::string::npos) << last_line(log);
}

INSTANTIATE_TEST_SUITE_P(Types, NonBlockingPipe,
                         testing::Values(WholeStream{"raw", 16000}, WholeStream{"au", 16028}),
                         [](const testing::TestParamInfo<WholeStream>& info) {
                             return std::string(info.param.type);
                         });

TEST(StreamEnds, AReaderThatGoesAwayEndsTheRunAsOutputClosed) {
    sound_e2e::ScratchFolder folder;
    std::string log = folder.path("log.csv");
    // 600 seconds at 8000 samples of 2 bytes is about 9.6 million bytes, far more than a pipe
    // holds, so the program is still writing when the reader leaves.
    Streamed run = stream_into_pipe("wav", log, 600, 4000);
    EXPECT_EQ(run.status, ExitStatus::code(0)) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(last_line(log).find(",stop,,output_closed,"), std::string::npos) << last_line(log);
}

TEST(StreamEnds, AStreamThatCannotBeWrittenIsLoggedAsAnError) {
    sound_e2e::ScratchFolder folder;
    std::string log = folder.path("log.csv");
    ChildLaunch launch;
    launch.words = {WAVOR_BINARY,   "--render",     "--quiet", "--output=-",
                    "--log=" + log, "--duration=1", "440"};
    launch.in = ChildStream::null();
    // Linux's /dev/full opens normally but fails writes with ENOSPC, the source of the message
    // text expected below.
    launch.out = ChildStream::write_file("/dev/full");
    launch.err = ChildStream::pipe();
    Child child = start_child(launch);
    ASSERT_GE(child.pid, 0) << child.error;
    std::string errors;
    char buffer[512];
    for (ssize_t got; (got = read(child.err, buffer, sizeof buffer)) > 0;)
        errors.append(buffer, (size_t)got);
    close(child.err);
    EXPECT_EQ(wait_for(child.pid), ExitStatus::code(2));
    EXPECT_EQ(errors, "wavor: cannot write -: No space left on device\n");
    EXPECT_NE(last_line(log).find(",stop,,error,"), std::string::npos) << last_line(log);
}

}  // namespace
}  // namespace e2e

// A file of the run that cannot be written whole (a full device, a full disk as a file-size
// limit makes it, at the start, in the middle or at the close) fails the run with exit status
// 2 and one message naming it, while every other file is finished whole; a text file that
// fails keeps whole lines only, and the closing line names only the files written whole.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "private_sound_server.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

using sound_e2e::read_text;
using sound_e2e::ScratchFolder;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Finished {
    ExitStatus status;
    std::string errors;
};

// A render whose sound streams into /dev/null (no file-size limit applies there), with the
// limit on every file it writes.
Finished render(std::vector<std::string> args, long file_size_limit) {
    ChildLaunch launch;
    launch.words = {WAVOR_BINARY, "--quiet", "--render"};
    launch.words.insert(launch.words.end(), args.begin(), args.end());
    launch.in = ChildStream::null();
    launch.out = ChildStream::null();
    launch.err = ChildStream::pipe();
    launch.file_size_limit = file_size_limit;
    Child child = start_child(launch);
    Finished finished;
    if (child.pid < 0) {
        finished.errors = "cannot start wavor: " + child.error;
        return finished;
    }
    char buffer[4096];
    for (ssize_t got; (got = read(child.err, buffer, sizeof buffer)) > 0;)
        finished.errors.append(buffer, (size_t)got);
    close(child.err);
    int raw = 0;
    waitpid(child.pid, &raw, 0);
    finished.status =
        WIFEXITED(raw) ? ExitStatus::code(WEXITSTATUS(raw)) : ExitStatus::signal(WTERMSIG(raw));
    return finished;
}

struct FailingFile {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the scratch folder
    long file_size_limit;           // -1: none
    const char* message;            // the one line on standard error, "@" the folder
    const char* whole_log;          // the log that is to be complete, ending with the stop
};

const std::vector<std::string> SWEEP = {"--rate=8000", "35", "45", "/S:1", "/C:2"};

std::vector<std::string> with(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

void PrintTo(const FailingFile& c, std::ostream* out) { *out << c.name; }

class FileFailure : public testing::TestWithParam<FailingFile> {};

TEST_P(FileFailure, FailsTheRunWithOneMessageAndKeepsTheRestWhole) {
    const FailingFile& c = GetParam();
    ScratchFolder folder;
    auto placed = [&](std::string text) {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, folder.path(""));
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(placed(arg));
    Finished run = render(args, c.file_size_limit);

    EXPECT_EQ(run.status, ExitStatus::code(2)) << run.errors;
    std::vector<std::string> said = lines_of(run.errors);
    ASSERT_EQ(said.size(), 1u) << run.errors;
    EXPECT_EQ(said[0].rfind(placed(c.message), 0), 0u) << run.errors;

    // Every text file of the record holds whole lines, whether it failed or not.
    for (const char* name : {"log.csv", "labels.txt"}) {
        std::string text = read_text(folder.path(name));
        if (text.empty()) continue;
        EXPECT_EQ(text.back(), '\n') << name << " ends inside a line:\n" << text;
        if (std::string(name) == "log.csv") {
            for (const std::string& line : lines_of(text))
                EXPECT_EQ(std::count(line.begin(), line.end(), ','), 9) << line;
        }
    }
    if (c.whole_log != nullptr) {
        std::vector<std::string> log = lines_of(read_text(folder.path(c.whole_log)));
        ASSERT_GE(log.size(), 3u);
        EXPECT_NE(log.back().find(",stop,"), std::string::npos) << log.back();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileFailure,
    testing::Values(
        FailingFile{"LogOnAFullDevice", with({"--output=@take.wav", "--log=/dev/full"}, SWEEP), -1,
                    "wavor: cannot write /dev/full: No space left on device", nullptr},
        FailingFile{"LabelsOnAFullDevice",
                    with({"--output=@take.wav", "--labels=/dev/full", "--log=@log.csv"}, SWEEP), -1,
                    "wavor: cannot write /dev/full: No space left on device", "log.csv"},
        FailingFile{"LogFullInTheMiddle", with({"--output=-", "--log=@log.csv"}, SWEEP), 1000,
                    "wavor: cannot write @log.csv: File too large", nullptr},
        FailingFile{"LabelsFullInTheMiddle",
                    with({"--output=-", "--labels=@labels.txt"},
                         {"--rate=8000", "35", "45", "/S:0", "/C:10"}),
                    1000, "wavor: cannot write @labels.txt: File too large", nullptr},
        FailingFile{"PlotFullAtTheEnd",
                    {"--output=-", "--plot=@plot.svg", "--log=@log.csv", "--duration=1", "440"},
                    1000,
                    "wavor: cannot write @plot.svg: File too large",
                    "log.csv"},
        FailingFile{"RecordingFullInTheMiddle",
                    with({"--output=@take.wav", "--log=@log.csv"}, SWEEP), 20000,
                    "wavor: cannot write @take.wav: File too large", "log.csv"},
        // 1 s of 16-bit sound at 48000 a second fits, its cue points do not.
        FailingFile{"RecordingFullAtItsCuePoints",
                    {"--output=@take.wav", "--log=@log.csv", "--duration=1", "440"},
                    96256,
                    "wavor: cannot add cue points to @take.wav: File too large",
                    "log.csv"},
        FailingFile{"RecordingFullAtTheClose",
                    {"--output=@take.caf", "--log=@log.csv", "--duration=1", "440"},
                    96256,
                    "wavor: cannot write @take.caf: File too large",
                    "log.csv"}),
    [](const testing::TestParamInfo<FailingFile>& info) { return std::string(info.param.name); });

// On a terminal the closing line names the recording and the log only when they were written
// whole.
TEST(FileFailure, ClosingLineNamesOnlyWholeFiles) {
    ScratchFolder folder;
    std::string take = folder.path("take.wav");
    auto run = WavorSession::in_terminal(
        Launch{{"--yes", "--duration=0.3", "--output=" + take, "--log=/dev/full", "440"},
               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(2)) << run->output();
    EXPECT_NE(run->output().find("recorded in " + take), std::string::npos) << run->output();
    EXPECT_EQ(run->output().find("logged in"), std::string::npos) << run->output();
    EXPECT_NE(run->output().find("cannot write /dev/full"), std::string::npos) << run->output();
}

}  // namespace
}  // namespace e2e

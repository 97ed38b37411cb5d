// A render is the user's to stop and to watch: Ctrl-C (SIGINT) or SIGTERM ends it with a valid
// file, one line saying where it stopped and the process ended by that signal; on a terminal,
// a progress line shows how far it has come, and nothing of it reaches a redirected stderr.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The frames the header promises, and the frames that really read back.
struct FramesOfFile {
    long promised = -1;
    long read = -1;
};

FramesOfFile frames_of(const std::string& path) {
    FramesOfFile frames;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return frames;
    frames.promised = (long)info.frames;
    std::vector<float> block(8192);
    frames.read = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 8192)) > 0;)
        frames.read += (long)got;
    sf_close(file);
    return frames;
}

struct StopCase {
    const char* name;
    int signal_number;
    const char* extension;
};

class RenderStopped : public testing::TestWithParam<StopCase> {};

TEST_P(RenderStopped, EndsAtOnceByTheSignalWithTheFileValid) {
    const StopCase& c = GetParam();
    sound_e2e::ScratchFolder folder;
    std::string file = folder.path(std::string("day.") + c.extension);
    auto run = WavorSession::with_pipe(
        Launch{{"--render", "--output=" + file, "--duration=86400", "100"}});
    ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->errors();
    run->pause(1000ms);
    auto signalled = Clock::now();
    run->signal(c.signal_number);
    ExitStatus status = run->wait_exit(5s);
    double took = std::chrono::duration<double>(Clock::now() - signalled).count();
    EXPECT_EQ(status, ExitStatus::signal(c.signal_number));
    EXPECT_LT(took, 0.5);

    FramesOfFile frames = frames_of(file);
    EXPECT_GT(frames.promised, 0);
    EXPECT_EQ(frames.read, frames.promised);
    // One line, naming where it stopped of the whole; no progress line on a file.
    std::string expected_start = std::string("wavor: render stopped by ") +
                                 (c.signal_number == SIGINT ? "SIGINT" : "SIGTERM") + " at ";
    const std::string& errors = run->errors();
    EXPECT_TRUE(errors.starts_with(expected_start)) << errors;
    EXPECT_NE(errors.find(" of 24:00:00; " + file + " holds what was rendered\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.find("real time"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderStopped,
                         testing::Values(StopCase{"SigintFlac", SIGINT, "flac"},
                                         StopCase{"SigtermFlac", SIGTERM, "flac"},
                                         StopCase{"SigintWav", SIGINT, "wav"},
                                         StopCase{"SigtermWav", SIGTERM, "wav"}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// Ctrl-C typed at the terminal stops the render too; while it runs the progress line is drawn
// on the terminal, and cleared before the last line.
TEST(RenderProgress, ShownOnATerminalAndClearedAtTheEnd) {
    sound_e2e::ScratchFolder folder;
    std::string file = folder.path("day.flac");
    auto run = WavorSession::in_terminal(
        Launch{{"--render", "--output=" + file, "--duration=86400", "100"}});
    ASSERT_TRUE(run->wait_for("x real time", 5s)) << run->output();
    run->pause(600ms);
    run->send("\x03");  // Ctrl-C
    EXPECT_EQ(run->wait_exit(5s), ExitStatus::signal(SIGINT));
    const std::string& shown = run->output();
    size_t last_line = shown.rfind("\rrendered ");
    ASSERT_NE(last_line, std::string::npos) << shown;
    // More than one drawing, each naming the whole and the time left.
    EXPECT_NE(shown.find("\rrendered "), last_line) << shown;
    EXPECT_NE(shown.find(" of 24:00:00  ", last_line), std::string::npos) << shown;
    EXPECT_NE(shown.find(" left\x1b[K", last_line), std::string::npos) << shown;
    size_t cleared = shown.find("\r\x1b[K", last_line);
    ASSERT_NE(cleared, std::string::npos) << shown;
    EXPECT_NE(shown.find("wavor: render stopped by SIGINT at ", cleared), std::string::npos)
        << shown;
    EXPECT_TRUE(run->terminal_as_at_start());
    FramesOfFile frames = frames_of(file);
    EXPECT_GT(frames.promised, 0);
    EXPECT_EQ(frames.read, frames.promised);
}

// What a terminal `columns` wide shows after `output`: its lines as they stand, the text
// printed, carriage returns, newlines and "ESC [ K" honoured, a full line wrapping onto the
// next (other escape sequences are skipped).
std::vector<std::string> screen_after(const std::string& output, size_t columns) {
    std::vector<std::string> lines(1);
    size_t row = 0, column = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == lines.size()) lines.emplace_back();
        } else if (c == '\x1b') {
            size_t end = i + 1;
            if (end < output.size() && output[end] == '[') {
                while (++end < output.size() && !(output[end] >= '@' && output[end] <= '~')) {
                }
            }
            if (end < output.size() && output[end] == 'K') lines[row].resize(std::min(lines[row].size(), column));
            i = end;
        } else {
            if (column == columns) {
                column = 0;
                if (++row == lines.size()) lines.emplace_back();
            }
            std::string& line = lines[row];
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return lines;
}

// In a terminal 40 columns wide the progress line fits it, so each drawing covers the one
// before: once the render has ended, nothing of it is left on the screen.
TEST(RenderProgress, FitsANarrowTerminalAndLeavesNothingBehind) {
    sound_e2e::ScratchFolder folder;
    Launch launch{{"--render", "--output=" + folder.path("x.flac"), "--duration=3600", "440"}};
    launch.columns = 40;
    auto run = WavorSession::in_terminal(launch);
    EXPECT_EQ(run->wait_exit(60s), ExitStatus::code(0));
    const std::string& shown = run->output();
    ASSERT_NE(shown.find("\rrendered "), std::string::npos) << "no progress line was drawn";
    for (size_t at = shown.find("\rrendered "); at != std::string::npos;
         at = shown.find("\rrendered ", at + 1)) {
        EXPECT_LT(shown.find("\x1b[K", at) - at - 1, 40u) << shown.substr(at, 80);
    }
    for (const std::string& line : screen_after(shown, 40)) {
        EXPECT_EQ(line.find("real time"), std::string::npos) << line;
        EXPECT_EQ(line.find("rendered "), std::string::npos) << line;
    }
}

// With --quiet, not even the progress line.
TEST(RenderProgress, NoneWithQuiet) {
    sound_e2e::ScratchFolder folder;
    auto run = WavorSession::in_terminal(
        Launch{{"--quiet", "--render", "--output=" + folder.path("x.flac"), "--duration=3600", "440"}});
    EXPECT_EQ(run->wait_exit(60s), ExitStatus::code(0));
    EXPECT_EQ(run->output().find("rendered "), std::string::npos) << run->output();
}

// A render that ends by itself with standard error redirected: nothing on it at all.
TEST(RenderProgress, NothingOfItOnARedirectedStandardError) {
    sound_e2e::ScratchFolder folder;
    // Long enough to pass the second after which the line would be drawn, however fast the
    // machine: FLAC's encoder takes a few seconds for the hour.
    sound_e2e::SoundResult run = sound_e2e::run_wavor(
        {{"--render", "--output=" + folder.path("x.flac"), "--duration=3600", "440"}});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_GT(run.seconds, 1.2) << "the render was too quick to show that nothing is drawn";
    EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace e2e

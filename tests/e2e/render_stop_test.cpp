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

// Nothing lost on a hard stop: a recording killed with SIGKILL (as by a power cut: no
// clean-up runs) still reads back with libsndfile, missing at most about the last second.
#include <signal.h>
#include <unistd.h>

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

// Frames a recording reads back with (-1: it does not open). Counted by reading, not from
// the header alone, so a header that promises more than the file holds shows; what the
// header declares in `declared` (a FLAC file whose length is unknown: a huge number).
long frames_read_back(const std::string& path, int& rate, long* declared = nullptr) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return -1;
    rate = info.samplerate;
    if (declared != nullptr) *declared = (long)info.frames;
    std::vector<float> block(8192 * (size_t)info.channels);
    long frames = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 8192)) > 0;) frames += (long)got;
    sf_close(file);
    return frames;
}

class HardStop : public testing::TestWithParam<const char*> {};

// A live tone recorded for 2.5 s, then SIGKILL.
TEST_P(HardStop, KilledLiveRecordingKeepsAllButTheLastSecond) {
    sound_e2e::ScratchFolder folder;
    std::string file = folder.path(std::string("live.") + GetParam());
    auto run = WavorSession::in_terminal(Launch{
        {"--output=" + file, "440"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->output();
    auto tone_seen = Clock::now();
    run->pause(2500ms);
    run->signal(SIGKILL);
    double sounded = std::chrono::duration<double>(Clock::now() - tone_seen).count();
    ASSERT_EQ(run->wait_exit(), ExitStatus::signal(SIGKILL));

    int rate = 0;
    long frames = frames_read_back(file, rate);
    ASSERT_GE(frames, 0) << "the killed recording does not open";
    ASSERT_GT(rate, 0);
    double kept = (double)frames / rate;
    EXPECT_GE(kept, sounded - 1.0 - 0.3) << "more than the last second is missing";
    EXPECT_LE(kept, sounded + 0.5);
}

// A sweep rendered as fast as it goes, killed 1.3 s after its third report line (at 2.5 s at
// the latest, for the start of a slow, instrumented build). Every report line is printed as its
// tone starts, so the lines seen tell how much sound had been rendered by when. The tones are
// high, so every second of sound costs the renderer its most steps: a fast build takes several
// seconds for the day and is killed well before.
TEST_P(HardStop, KilledRenderKeepsAllButTheLastSecond) {
    const double HOLD_S = 10;
    sound_e2e::ScratchFolder folder;
    std::string file = folder.path(std::string("render.") + GetParam());
    auto start = Clock::now();
    auto run = WavorSession::with_pipe(
        // Sweeping on for a day: no machine renders it all before the kill.
        Launch{{"--render", "--rate=8000", "--duration=86400", "--output=" + file, "600",
                "655", "/S:10", "/C:-1"}});
    run->close_input();
    // (wall time, report lines seen by then)
    std::vector<std::pair<double, size_t>> progress;
    double third_line_at = -1;
    while (Clock::now() - start < 2500ms && run->running()) {
        run->pause(20ms);
        double now = std::chrono::duration<double>(Clock::now() - start).count();
        progress.emplace_back(now, report_lines(run->output()).size());
        if (third_line_at < 0 && progress.back().second >= 3) third_line_at = now;
        if (third_line_at >= 0 && now >= third_line_at + 1.3) break;
    }
    double killed_at = std::chrono::duration<double>(Clock::now() - start).count();
    run->signal(SIGKILL);
    ASSERT_EQ(run->wait_exit(), ExitStatus::signal(SIGKILL)) << run->errors();

    // The sound rendered a second (and a little) before the kill.
    size_t lines_then = 0;
    for (auto [at, lines] : progress) {
        if (at <= killed_at - 1.2) lines_then = lines;
    }
    size_t lines_at_kill = report_lines(run->output()).size();
    ASSERT_GE(lines_then, 3u) << "the render is too slow here to show anything";
    int rate = 0;
    long declared = 0;
    long frames = frames_read_back(file, rate, &declared);
    ASSERT_GE(frames, 0) << "the killed render does not open";
    ASSERT_EQ(rate, 8000);
    EXPECT_EQ(declared, frames) << "the header does not declare the length read back";
    double kept = (double)frames / rate;
    // Before line n was printed, n - 1 holds had been rendered; the writer's queue may hold
    // up to a few seconds of sound more.
    EXPECT_GE(kept, (double)(lines_then - 1) * HOLD_S - 3.0)
        << lines_then << " report lines 1.2 s before the kill, " << lines_at_kill << " at it";
    // A hold ends at the first clock reading past its end: a hundredth or two longer.
    EXPECT_LE(kept, (double)lines_at_kill * (HOLD_S + 0.02) + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, HardStop, testing::Values("wav", "flac"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace e2e

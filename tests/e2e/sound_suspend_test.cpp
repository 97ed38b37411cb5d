// Ctrl-Z while a tone sounds live: the closing gate reaches the device before the process
// stops, nothing is played while it is stopped, and the tone comes back after it continues.
#include <math.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace sound_e2e {
namespace {

using namespace e2e;

double swing(const std::vector<float>& samples, size_t from, size_t to) {
    auto [low, high] =
        std::minmax_element(samples.begin() + (long)from, samples.begin() + (long)to);
    return *high - *low;
}

// The longest stretch without oscillation that begins within 1024 samples of `at`.
size_t quiet_run_near(const std::vector<float>& samples, size_t at) {
    size_t best = 0;
    size_t from = at > 1024 ? at - 1024 : 1;
    for (size_t start = from; start < at + 1024 && start < samples.size(); ++start) {
        if (fabsf(samples[start] - samples[start - 1]) >= 0.01f) continue;
        size_t end = start;
        while (end + 1 < samples.size() && fabsf(samples[end + 1] - samples[end]) < 0.01f) ++end;
        best = std::max(best, end - start + 1);
        start = end;
    }
    return best;
}

TEST(SoundSuspend, SilentWhileStoppedAndSoundingAfter) {
    ScratchFolder folder;
    std::string device = folder.path("device.raw");
    auto run = WavorSession::in_terminal(
        Launch{{"440"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device}, /*as_job=*/true});
    ASSERT_TRUE(pass_start_pages(*run)) << run->output();
    ASSERT_TRUE(run->wait_for("440.12 Hz\n")) << run->output();
    run->pause(500ms);

    run->send("\x1a");  // Ctrl-Z
    for (int i = 0; i < 100 && run->process_state() != 'T'; ++i) run->pause(20ms);
    ASSERT_EQ(run->process_state(), 'T');
    std::vector<float> before_stop = read_raw_floats(device);
    ASSERT_GT(before_stop.size(), 48000u / 4);
    EXPECT_GT(swing(before_stop, before_stop.size() - 4800, before_stop.size()), 0.5)
        << "the tone sounded";
    run->pause(300ms);
    EXPECT_EQ(read_raw_floats(device).size(), before_stop.size()) << "nothing played while stopped";

    run->signal(SIGCONT);
    run->pause(600ms);
    run->send("\x1b");
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(0));
    std::vector<float> all = read_raw_floats(device);
    ASSERT_GT(all.size(), before_stop.size() + 48000u / 4);
    // The disk driver writes through a stdio buffer, so the stop lies up to 1024 samples past
    // what the file showed then. There the closed gate was heard for several buffers before
    // the process stopped (had the stop come first, the tone would have gone on to the stop
    // and the gate closed only after the continue, for about a buffer).
    EXPECT_GE(quiet_run_near(all, before_stop.size()), 512u);
    size_t from = before_stop.size() + 4800;  // the tone again after the continue
    EXPECT_NEAR(measure_frequency(all.data() + from, all.size() - from - 4800, 48000),
                1193180.0 / 2711, 0.5);
}

}  // namespace
}  // namespace sound_e2e

// The lowest tone the keys reach, played live and recorded: typed down from 35 Hz to 18.21 Hz
// in a terminal, the square wave still holds flat, symmetric levels over its long half-cycles
// up to the end of the recording, where Esc closed the gate, and from the closing edge on the
// device plays digital zero.
#include <math.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

const double TIMER_HZ = 1193180.0;
const int RATE = 48000;

TEST(LiveSound, KeysDownTo18HzKeepTheSquareFlatAndTheStopSilent) {
    sound_e2e::ScratchFolder folder;
    std::string file = folder.path("low.wav"), device = folder.path("device.raw");
    auto run =
        WavorSession::in_terminal(Launch{{"--yes", "--bits=32", "--output=" + file, "35"},
                                         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device}});
    ASSERT_TRUE(run->wait_for("Frequency requested= 35 Hz")) << run->output();
    ASSERT_TRUE(run->wait_for("\n"));
    // 35 - 10 - 6 * 1 - 7 * 0.1 - 9 * 0.01 = 18.21 Hz, each key once the last has been heard.
    std::string keys = "x" + std::string(6, 'c') + std::string(7, 'v') + std::string(9, 'b');
    for (char key : keys) {
        run->send(std::string(1, key));
        ASSERT_TRUE(run->wait_for("Frequency requested=")) << run->output();
        ASSERT_TRUE(run->wait_for("\n"));
    }
    ASSERT_NE(run->output().find("Frequency requested= 18.21 Hz"), std::string::npos)
        << run->output();
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    run->send("\x1b");
    ASSERT_EQ(run->wait_exit(), ExitStatus::code(0));

    sound_e2e::Recording recording = sound_e2e::read_recording(file);
    ASSERT_TRUE(recording.opened);
    const std::vector<float>& x = recording.samples;
    ASSERT_GT(x.size(), size_t(5 * RATE / 2));

    // The stop: the device plays on from the closing edge, exact zero from its kernel's end.
    std::vector<float> played = sound_e2e::read_raw_floats(device);
    size_t last = played.size();
    while (last > 0 && played[last - 1] == 0.0f) --last;
    ASSERT_LT(last + RATE / 100, played.size()) << "no silence played after the stop";
    size_t closing = last;
    while (closing > 0 && fabs(played[closing - 1]) < 0.3f) --closing;
    EXPECT_LE(last - closing, 50u);  // the band-limited step's half, and nothing after it
    // The recording ends where the gate closed: on the tone's level, the closing not in it.
    const size_t edge = x.size();
    EXPECT_GT(fabs(x[edge - 1]), 0.3f);

    // The last two seconds before the stop are all 18.21 Hz: divisor 65523, odd.
    const double period = 65523.0 * RATE / TIMER_HZ;
    std::vector<float> tone(x.begin() + long(edge - 2 * RATE), x.begin() + long(edge - 100));
    EXPECT_NEAR(measure_frequency(tone.data(), tone.size(), RATE), TIMER_HZ / 65523, 0.001);
    std::vector<float> negated(tone.size());
    for (size_t n = 0; n < tone.size(); ++n) negated[n] = -tone[n];
    std::vector<double> rises = rising_crossings(tone.data(), tone.size(), 0.1);
    std::vector<double> falls = rising_crossings(negated.data(), tone.size(), 0.1);
    ASSERT_GE(rises.size(), 30u);
    const double level = tone[size_t(rises[0] + period / 4)];
    EXPECT_GT(level, 0.4);  // at the default -6 dB peak, overshoot included
    for (size_t k = 0; k + 1 < rises.size(); ++k) {
        auto fall = std::upper_bound(falls.begin(), falls.end(), rises[k]);
        ASSERT_TRUE(fall != falls.end() && *fall < rises[k + 1]);
        for (auto [from, to, want] :
             {std::tuple{rises[k], *fall, level}, std::tuple{*fall, rises[k + 1], -level}}) {
            double margin = 0.2 * (to - from);
            for (size_t n = size_t(from + margin) + 1; n < to - margin; ++n)
                ASSERT_NEAR(tone[n], want, 1e-3 * level) << "half-cycle from " << from;
        }
    }
}

}  // namespace
}  // namespace e2e

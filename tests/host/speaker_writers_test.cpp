// The speaker written from another thread while it renders, as the tick thread and the main
// line write it while the audio callback renders.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio_measure.h"
#include "pc/pc_speaker.h"
#include "speaker_ports.h"

namespace {

constexpr double TIMER_HZ = 1193180.0;

TEST(Robustness, WritersOnOtherThreadsWhileRendering) {
    PcSpeaker speaker;
    std::atomic<bool> rendering{false}, done{false};
    std::thread writer([&] {
        while (!rendering) std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            uint64_t now = speaker.rendered_clock() + 500;
            set_divisor(speaker, uint16_t(1820 + i * 30), now);
            gate(speaker, i % 3 != 0, now);
        }
        done = true;
    });
    std::vector<float> out(256);
    bool finite = true;
    do {
        speaker.render(out.data(), out.size());
        rendering = true;
        for (float v : out) finite = finite && std::isfinite(v);
    } while (!done);
    writer.join();
    EXPECT_TRUE(finite);
    // The last write opened the gate on the last divisor: that tone is what sounds now.
    EXPECT_EQ(speaker.port_read(0x61), 0x03);
    std::vector<float> tail(48000 * 3);
    speaker.render(tail.data(), tail.size());
    EXPECT_NEAR(measure_frequency(tail.data() + 48000, 96000, 48000),
                TIMER_HZ / uint16_t(1820 + 1999 * 30), 0.01);
}

}  // namespace

// The device's callback as the device calls it, on a clock the test moves: a callback that
// comes late (the device ran dry) is counted, and the tone goes on at its exact phase, as if
// nothing had happened; writes from other threads reach it while it renders.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "playback/live_output.h"
#include "audio_measure.h"
#include "pc/pc_speaker.h"
#include "speaker_ports.h"

namespace {

constexpr uint32_t PERIOD = 480;  // 10 ms at 48 kHz
constexpr int64_t PERIOD_NS = 10'000'000;

std::atomic<int64_t> test_now{0};
int64_t test_clock(void) { return test_now.load(); }

// `buffers` periods of a 440 Hz tone through the callback, called at the times `late_ns`
// says (how much later than its period each comes); the underruns counted in `ran_dry`.
std::vector<float> through_callback(const std::vector<int64_t>& late_ns, uint64_t& ran_dry) {
    PcSpeaker speaker;
    LiveOutput live(speaker, nullptr, PERIOD, test_clock);
    live.count_underruns();
    test_now = 1'000'000'000;
    live.start();
    set_divisor(speaker, 2711, live.clock_now());
    gate(speaker, true, live.clock_now());
    std::vector<float> out(late_ns.size() * PERIOD);
    for (size_t i = 0; i < late_ns.size(); ++i) {
        test_now += PERIOD_NS + late_ns[i];
        live.fill_device_buffer(out.data() + i * PERIOD, PERIOD);
    }
    ran_dry = live.ran_dry();
    return out;
}

std::vector<float> rendered_straight(size_t buffers) {
    PcSpeaker speaker;
    set_divisor(speaker, 2711, 0);
    gate(speaker, true, 0);
    std::vector<float> out(buffers * PERIOD);
    speaker.render(out.data(), out.size());
    return out;
}

TEST(AudioCallback, ALateCallbackIsCountedAndTheToneGoesOnAtItsExactPhase) {
    std::vector<int64_t> late(200, 0);
    late[60] = 150'000'000;  // the audio clock jumps: 150 ms without a callback
    late[61] = -5'000'000;   // a device catching up asks a little early
    uint64_t ran_dry = 0;
    std::vector<float> played = through_callback(late, ran_dry);
    EXPECT_EQ(ran_dry, 1u);
    // Sample for sample what an uninterrupted render gives: no sample skipped, none repeated,
    // no half-period stretched across the gap.
    EXPECT_EQ(played, rendered_straight(200));
}

TEST(AudioCallback, CallbacksOnTimeOrJitteringWithinAPeriodAreNotUnderruns) {
    std::vector<int64_t> late(300, 0);
    for (size_t i = 0; i < late.size(); ++i) late[i] = (i % 2 ? 1 : -1) * 8'000'000;
    uint64_t ran_dry = 0;
    std::vector<float> played = through_callback(late, ran_dry);
    EXPECT_EQ(ran_dry, 0u);
    EXPECT_EQ(played, rendered_straight(300));
}

TEST(AudioCallback, WritersOnOtherThreadsReachTheCallbackWhileItRenders) {
    PcSpeaker speaker;
    LiveOutput live(speaker, nullptr, 256);
    live.start();
    std::atomic<bool> stop{false};
    std::atomic<size_t> rendered{0};
    std::vector<float> last(48000);
    std::thread device([&] {
        std::vector<float> buffer(256);
        size_t at = 0;
        while (!stop) {
            live.fill_device_buffer(buffer.data(), 256);
            for (float v : buffer) last[at++ % last.size()] = v;
            rendered.store(at);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::thread tick([&] {
        for (int i = 0; i < 500; ++i) set_divisor(speaker, uint16_t(2000 + i), live.clock_now());
    });
    for (int i = 0; i < 500; ++i) gate(speaker, true, live.clock_now());
    tick.join();
    set_divisor(speaker, 2711, live.clock_now());
    // The measured second is all after the last write (a busy machine may render slowly):
    // it lands in the buffer after the next, so two buffers more than the ring.
    size_t wanted = rendered.load() + last.size() + 2 * 256;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rendered.load() < wanted && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop = true;
    device.join();
    EXPECT_EQ(speaker.port_read(0x61) & 0x03, 0x03);
    EXPECT_NEAR(measure_frequency(last.data(), last.size(), 48000), 1193180.0 / 2711, 1.0);
}

}  // namespace

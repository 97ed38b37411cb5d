// wavor heard through a real sound server: the tests' private PipeWire, null sinks made its
// outputs, pw-record capturing what is played into them, and wavor run live with the driver
// it picks by itself. The captured tone is measured.
#include <math.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "private_sound_server.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TONE_440_HZ = 1193180.0 / 2711;

// The part of `samples` where something sounds.
std::vector<float> sounding_part(const std::vector<float>& samples) {
    size_t first = 0, last = samples.size();
    while (first < last && fabsf(samples[first]) < 0.05f) ++first;
    while (last > first && fabsf(samples[last - 1]) < 0.05f) --last;
    return std::vector<float>(samples.begin() + (long)first, samples.begin() + (long)last);
}

// The longest stretch of `tone` with no gap (eight samples or more near zero, where a
// square wave only passes zero in a sample or two).
std::vector<float> longest_without_gap(const std::vector<float>& tone) {
    size_t best_from = 0, best_length = 0, from = 0, quiet = 0;
    for (size_t n = 0; n <= tone.size(); ++n) {
        bool gap = n == tone.size() || (fabsf(tone[n]) < 0.05f && ++quiet >= 8);
        if (n < tone.size() && fabsf(tone[n]) >= 0.05f) quiet = 0;
        if (!gap) continue;
        size_t end = n == tone.size() ? n : n + 1 - quiet;
        if (end > from && end - from > best_length) {
            best_from = from;
            best_length = end - from;
        }
        from = n + 1;
    }
    return std::vector<float>(tone.begin() + (long)best_from,
                              tone.begin() + (long)(best_from + best_length));
}

class SoundServer : public testing::Test {
protected:
    void SetUp() override {
        if (!server.ready()) GTEST_SKIP() << server.why();
        ASSERT_TRUE(server.add_sink("wavor_test", "wavor-test-sink"));
        ASSERT_TRUE(server.add_sink("wavor_other", "wavor-other-sink"));
    }

    // A live run with the server's environment and nothing else that chooses the driver.
    SoundResult run_live(std::vector<std::string> args) {
        return run_wavor({std::move(args), server.env(), START_KEYS});
    }

    // A 440 Hz tone of about a second and a half: its frequency, measured.
    void expect_tone(const std::string& captured) {
        Recording recording = read_recording(captured);
        ASSERT_TRUE(recording.opened) << captured;
        EXPECT_EQ(recording.sample_rate, 48000);
        std::vector<float> tone = sounding_part(recording.samples);
        ASSERT_GT(tone.size(), 48000u) << "captured " << recording.samples.size() << " samples";
        EXPECT_LT(tone.size(), 48000u * 3);
        // A test machine busy with other tests may let the server drop a period now and then
        // (the load benchmark shows when wavor does not); the pitch is measured between them.
        std::vector<float> steady = longest_without_gap(tone);
        ASSERT_GT(steady.size(), 48000u / 4);
        EXPECT_NEAR(measure_frequency(steady.data(), steady.size(), 48000), TONE_440_HZ,
                    TONE_440_HZ * 0.001);
    }

    PrivateSoundServer server;
};

TEST_F(SoundServer, ToneIsPlayedThroughPipeWireByDefault) {
    std::string captured = server.path("captured.wav");
    server.start_capture("wavor_test", captured);
    SoundResult run = run_live({"--duration=1.5", "440"});
    server.stop_capture();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");  // a device was found: no notice
    expect_tone(captured);
}

TEST_F(SoundServer, ListDevicesNamesTheDriverAndTheSinks) {
    SoundResult run = run_wavor({{"--list-devices"}, server.env()});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.rfind("audio driver: pipewire\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nwavor-test-sink\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nwavor-other-sink\n"), std::string::npos) << run.output;
}

TEST_F(SoundServer, DeviceOptionPlaysOnTheSinkNamed) {
    std::string chosen = server.path("chosen.wav"), by_default = server.path("default.wav");
    server.start_capture("wavor_other", chosen);
    server.start_capture("wavor_test", by_default);
    SoundResult run = run_live({"--device=wavor-other-sink", "--duration=1.5", "440"});
    server.stop_capture();
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");
    expect_tone(chosen);
    Recording elsewhere = read_recording(by_default);
    ASSERT_TRUE(elsewhere.opened);
    EXPECT_TRUE(sounding_part(elsewhere.samples).empty()) << "the default sink heard it too";
}

TEST_F(SoundServer, UnknownDeviceIsRefusedBeforeTheTitlePage) {
    SoundResult run = run_live({"--device=wavor-no-such-sink", "440"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors,
              "wavor: no sound device named wavor-no-such-sink; --list-devices shows them\n");
    EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace sound_e2e

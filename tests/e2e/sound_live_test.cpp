// The live sound path of the real binary through SDL's own "disk" audio driver (the real
// library, headless): what the device was given, the recording beside it, the notice when
// there is no device, the sound stopped on every way out, and recordings that fail or are
// cut off. The disk driver paces itself only roughly by real time, so frame counts are
// checked loosely.
#include <math.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio_measure.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

const double TONE_440_HZ = 1193180.0 / 2711;

std::vector<std::string> disk_driver(const std::string& file) {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file};
}

// Any oscillation left in the last `seconds` of `samples`: the difference between the
// highest and lowest sample (a closed gate leaves a level that decays, not a tone).
double swing_at_end(const std::vector<float>& samples, double seconds, double rate) {
    size_t count = std::min(samples.size(), (size_t)(seconds * rate));
    auto [low, high] = std::minmax_element(samples.end() - (long)count, samples.end());
    return *high - *low;
}

// The recording holds exactly what the callback gave the device, from the tone's first edge
// to the stop. The device plays silence while the pages show, before the tone; after the stop
// it plays the closing edge (at most its band-limited kernel) and then SDL's buffers of
// silence while it closes the device, all 0, or, when --duration ended the recording
// (`until_esc`), what the device went on to play until the Esc.
void expect_recording_is_what_was_played(const std::vector<float>& recorded,
                                         const std::vector<float>& played, bool until_esc) {
    const size_t CLOSING_FRAMES = 48;
    ASSERT_FALSE(recorded.empty());
    ASSERT_LE(recorded.size() + CLOSING_FRAMES, played.size());
    size_t extra = played.size() - recorded.size() - CLOSING_FRAMES;
    size_t silence = std::min(leading_zeros(played), extra);
    EXPECT_LE(extra - silence, 4096u);
    // The recording itself may begin with a few zeros: the tone starts within the last ones.
    bool found = false;
    for (size_t offset = silence; !found; --offset) {
        found = std::equal(recorded.begin(), recorded.end(), played.begin() + (long)offset) &&
                (until_esc ||
                 std::all_of(played.begin() + (long)(offset + recorded.size() + CLOSING_FRAMES),
                             played.end(), [](float x) { return x == 0.0f; }));
        if (offset == 0 || silence - offset >= 4096) break;
    }
    EXPECT_TRUE(found) << "the recording (" << recorded.size()
                       << " samples) is not what was played (" << played.size() << ")";
}

TEST(LiveSound, DeviceAndRecordingGetTheSameTone) {
    ScratchFolder folder;
    std::string device = folder.path("device.raw"), file = folder.path("live.wav");
    SoundResult run = run_wavor({{"--output=" + file, "--bits=32", "--duration=1", "440"},
                                 disk_driver(device),
                                 START_KEYS});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.errors, "");  // no notice, and the libraries' chatter kept off the terminal

    std::vector<float> played = read_raw_floats(device);
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.sample_rate, 48000);
    expect_recording_is_what_was_played(recording.samples, played, true);
    EXPECT_EQ(recording.samples.size(), 48000u);  // exactly --duration
    // About a second of tone, after the pages' silence.
    played.erase(played.begin(), played.begin() + (long)leading_zeros(played));
    EXPECT_GT(played.size(), 48000u * 9 / 10);
    EXPECT_LT(played.size(), 48000u * 3);
    EXPECT_NEAR(measure_frequency(played.data(), played.size(), 48000), TONE_440_HZ,
                TONE_440_HZ * 0.001);
    EXPECT_LT(swing_at_end(played, 0.002, 48000), 0.05);
}

TEST(LiveSound, OtherRateIsPlayedAndRecordedAtThatRate) {
    ScratchFolder folder;
    std::string device = folder.path("device.raw"), file = folder.path("live.flac");
    SoundResult run = run_wavor({{"--output=" + file, "--rate=22050", "--duration=0.5", "440"},
                                 disk_driver(device),
                                 START_KEYS});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_EQ(recording.sample_rate, 22050);
    EXPECT_EQ(recording.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_NEAR(measure_frequency(recording.samples.data(), recording.samples.size(), 22050),
                TONE_440_HZ, TONE_440_HZ * 0.001);
}

TEST(LiveSound, WithoutDeviceRunsSilentlyAfterOneNotice) {
    SoundResult run =
        run_wavor({{"--duration=0.2", "440"}, {"SDL_AUDIODRIVER=none_such"}, START_KEYS});
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(
        run.errors,
        "wavor: no sound device: Audio target 'none_such' not available; the tone is silent\n");
    EXPECT_NE(run.output.find("Frequency requested= 440 Hz"), std::string::npos);
}

TEST(LiveSound, WithoutDeviceTheRecordingStillFillsInRealTime) {
    ScratchFolder folder;
    std::string file = folder.path("paced.wav");
    SoundResult run = run_wavor(
        {{"--output=" + file, "--duration=1", "440"}, {"SDL_AUDIODRIVER=none_such"}, START_KEYS});
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_NE(run.errors.find("wavor: no sound device: "), std::string::npos);
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_GT(recording.samples.size(), 48000u * 9 / 10);
    EXPECT_LT(recording.samples.size(), 48000u * 3);
    EXPECT_NEAR(measure_frequency(recording.samples.data(), recording.samples.size(), 48000),
                TONE_440_HZ, TONE_440_HZ * 0.001);
}

// ---- The sound stops on every way out -----------------------------------------------------

struct WayOut {
    const char* name;
    std::vector<std::string> words;
    int signal_number;  // sent once the tone has sounded a while; 0: none
    bool ends_by_signal;
};

class LiveWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(LiveWayOut, SoundStopsAndRecordingIsClosed) {
    const WayOut& way = GetParam();
    ScratchFolder folder;
    std::string device = folder.path("device.raw"), file = folder.path("out.wav");
    SoundRun launch{way.words, disk_driver(device), START_KEYS};
    launch.args.insert(launch.args.begin(), {"--output=" + file, "--bits=32"});
    launch.signal_number = way.signal_number;
    launch.signal_after = std::chrono::milliseconds(1200);
    SoundResult run = run_wavor(launch);
    if (way.ends_by_signal) {
        EXPECT_FALSE(run.exited);
        EXPECT_EQ(run.killed_by, way.signal_number);
    } else {
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exit_code, 0);
    }
    std::vector<float> played = read_raw_floats(device);
    ASSERT_GT(played.size(), 48000u / 2);
    // The tone was there, and the device was closed only after the closed gate was heard.
    EXPECT_GT(swing_at_end(played, 0.5, 48000), 0.5);
    EXPECT_LT(swing_at_end(played, 0.002, 48000), 0.05);
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    expect_recording_is_what_was_played(recording.samples, played,
                                        std::string(way.name) == "EscAfterDuration");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LiveWayOut,
    testing::Values(WayOut{"EscAfterDuration", {"--duration=1", "440"}, 0, false},
                    WayOut{"Sigterm", {"440"}, SIGTERM, true},
                    WayOut{"Sighup", {"440"}, SIGHUP, true},
                    WayOut{"EndOfSweep", {"440", "441", "/S:1", "/C:1"}, 0, false}),
    [](const testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// ---- Recordings that fail or are cut off ---------------------------------------------------

struct WriteFailure {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> env;
};

class RecordingWriteFails : public testing::TestWithParam<WriteFailure> {};

TEST_P(RecordingWriteFails, RunEndsWithMessageAndFileValidUpToThere) {
    const WriteFailure& c = GetParam();
    ScratchFolder folder;
    std::string file = folder.path("full.wav");
    SoundRun launch{c.words, c.env, START_KEYS};
    launch.args.insert(launch.args.begin(), {"--output=" + file, "--bits=32"});
    launch.file_size_limit = 200000;  // the disk is full past 200 kB
    SoundResult run = run_wavor(launch);
    ASSERT_TRUE(run.exited) << "killed by " << run.killed_by;
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.errors.find("wavor: cannot write " + file + ": File too large\n"),
              std::string::npos)
        << run.errors;
    EXPECT_LT(run.seconds, 8.0);  // not the whole minute asked for

    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_GT(recording.samples.size(), 40000u);
    EXPECT_LE(recording.samples.size(), 200000u / 4);
    size_t tone_from = recording.samples.size() / 2;  // past the pages' silence, if any
    EXPECT_NEAR(measure_frequency(recording.samples.data() + tone_from,
                                  recording.samples.size() - tone_from, 48000),
                TONE_440_HZ, TONE_440_HZ * 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RecordingWriteFails,
    testing::Values(WriteFailure{"Render", {"--render", "--duration=60", "440"}, {}},
                    WriteFailure{"Live", {"--duration=60", "440"}, disk_driver("/dev/null")}),
    [](const testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

TEST(Recording, KilledLiveRecordingReadsBackWithAtMostTheLastSecondMissing) {
    ScratchFolder folder;
    std::string file = folder.path("killed.wav");
    SoundRun launch{{"--output=" + file, "440"}, disk_driver("/dev/null"), START_KEYS};
    launch.signal_number = SIGKILL;
    launch.signal_after = std::chrono::milliseconds(2500);
    SoundResult run = run_wavor(launch);
    EXPECT_EQ(run.killed_by, SIGKILL);
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened);
    EXPECT_GE(recording.samples.size(), 48000u * 14 / 10);  // 2.5 s played, at most 1 s lost
    EXPECT_LE(recording.samples.size(), 48000u * 3);
}

}  // namespace
}  // namespace sound_e2e

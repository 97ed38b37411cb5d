// Nothing waits forever on a FIFO nobody reads. A recording's FIFO is waited on for a reader
// before the sound starts, silent, and Esc or a signal ends that wait at once with the
// terminal restored; the record's files are not waited on at all: one without a reader fails
// (exit status 2, said once) and the run goes on.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct WaitEnd {
    const char* name;
    const char* key;    // sent while the run waits, or nullptr
    int signal_number;  // or this is sent
    ExitStatus status;
};

class RecordingFifoWait : public testing::TestWithParam<WaitEnd> {};

TEST_P(RecordingFifoWait, EndsAtOnceSilentAndRestoresTheTerminal) {
    const WaitEnd& c = GetParam();
    sound_e2e::ScratchFolder folder;
    std::string fifo = folder.path("take.wav"), device = folder.path("device.raw");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto run = WavorSession::in_terminal(
        Launch{{"--yes", "--output=" + fifo, "--log=" + folder.path("log.csv"), "440"},
               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device}});
    ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->output();
    run->pause(500ms);
    auto asked = Clock::now();
    if (c.key != nullptr) run->send(c.key);
    if (c.signal_number != 0) run->signal(c.signal_number);
    EXPECT_EQ(run->wait_exit(2s), c.status) << run->output();
    EXPECT_LT(Clock::now() - asked, 1s);
    EXPECT_TRUE(run->terminal_as_at_start());
    for (float sample : sound_e2e::read_raw_floats(device))
        ASSERT_EQ(sample, 0.0f) << "the device sounded while the run waited";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RecordingFifoWait,
    testing::Values(WaitEnd{"Esc", "\x1b", 0, ExitStatus::code(0)},
                    WaitEnd{"Sigterm", nullptr, SIGTERM, ExitStatus::signal(SIGTERM)},
                    WaitEnd{"Sighup", nullptr, SIGHUP, ExitStatus::signal(SIGHUP)}),
    [](const testing::TestParamInfo<WaitEnd>& info) { return std::string(info.param.name); });

struct RecordFifo {
    const char* option;
    const char* name;
};

class RecordFileFifo : public testing::TestWithParam<RecordFifo> {};

TEST_P(RecordFileFifo, WithoutAReaderFailsAtOnceAndTheRunGoesOn) {
    sound_e2e::ScratchFolder folder;
    std::string fifo = folder.path(GetParam().name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto started = Clock::now();
    sound_e2e::SoundResult run = sound_e2e::run_wavor(
        {{"--render", "--duration=1", "--output=" + folder.path("take.wav"),
          std::string(GetParam().option) + "=" + fifo, "440"},
         {},
         "",
         -1,
         0,
         {},
         std::chrono::milliseconds(5000)});
    ASSERT_TRUE(run.exited) << "the run waited for a reader";
    EXPECT_LT(Clock::now() - started, 3s);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors, "wavor: cannot write " + fifo + ": it is a FIFO that no program reads\n");
    EXPECT_EQ(sound_e2e::read_recording(folder.path("take.wav")).samples.size(), 48000u);
}

INSTANTIATE_TEST_SUITE_P(Files, RecordFileFifo,
                         testing::Values(RecordFifo{"--log", "log.csv"},
                                         RecordFifo{"--labels", "labels.txt"},
                                         RecordFifo{"--plot", "plot.svg"}),
                         [](const testing::TestParamInfo<RecordFifo>& info) {
                             return std::string(info.param.option + 2);
                         });

}  // namespace
}  // namespace e2e

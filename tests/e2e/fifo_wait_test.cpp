// Nothing waits forever on a FIFO nobody reads. A recording's FIFO is waited on for a reader
// before the sound starts, silent, and Esc or a signal ends that wait at once with the
// terminal restored; the record's files are not waited on at all: one without a reader fails
// (exit status 2, said once) and the run goes on. A reader that holds its FIFO open and takes
// nothing holds nothing either: Esc and the signals still end the run at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "private_sound_server.h"  // read_text
#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Sends `key`, or else the signal, and expects the run to end with `status` within a second,
// the terminal as it was at the start.
void expect_ends_at_once(WavorSession& run, const char* key, int signal_number, ExitStatus status) {
    auto asked = Clock::now();
    if (key != nullptr) run.send(key);
    if (signal_number != 0) run.signal(signal_number);
    EXPECT_EQ(run.wait_exit(2s), status) << run.output();
    EXPECT_LT(Clock::now() - asked, 1s);
    EXPECT_TRUE(run.terminal_as_at_start());
}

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
    expect_ends_at_once(*run, c.key, c.signal_number, c.status);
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
    sound_e2e::SoundResult run =
        sound_e2e::run_wavor({{"--render", "--duration=1", "--output=" + folder.path("take.wav"),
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

// A reader that holds the FIFO open and never reads, its pipe as small as the kernel makes
// one; with `filled`, the pipe full before the run starts.
class IdleReader {
public:
    IdleReader(const std::string& fifo, bool filled) {
        fd_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        fcntl(fd_, F_SETPIPE_SZ, 4096);
        std::string bytes(512, 'x');
        while (filled && write(fd_, bytes.data(), bytes.size()) > 0) {
        }
    }
    ~IdleReader() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct IdleEnd {
    const char* name;
    const char* fifo;    // the FIFO's name: --output's (the pipe fills as the tone plays) or
    const char* option;  // a record file's (the pipe full from the start)
    const char* key;     // sent during the tone, or nullptr
    int signal_number;   // or this is sent
    ExitStatus status;
};

class IdleFifoReader : public testing::TestWithParam<IdleEnd> {};

TEST_P(IdleFifoReader, EscAndSignalsEndTheRunAtOnceAndTheOtherFilesAreWhole) {
    const IdleEnd& c = GetParam();
    sound_e2e::ScratchFolder folder;
    std::string fifo = folder.path(c.fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bool records = std::string(c.option) != "--output";
    IdleReader reader(fifo, records);
    ASSERT_TRUE(reader.ok());
    std::string labels = folder.path("labels.txt"), wav = folder.path("take.wav");
    std::vector<std::string> args = {"--yes", std::string(c.option) + "=" + fifo,
                                     "--labels=" + labels};
    if (records) args.push_back("--output=" + wav);
    args.push_back("440");
    auto run = WavorSession::in_terminal(
        Launch{args, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder.path("device.raw")}});
    ASSERT_TRUE(run->wait_for("Frequency calculated=")) << run->output();
    run->pause(1500ms);  // the pipe full, the writes waiting on it
    expect_ends_at_once(*run, c.key, c.signal_number, c.status);
    EXPECT_NE(run->output().find("wavor: cannot write " + fifo + ": its reader takes nothing"),
              std::string::npos)
        << run->output();
    // The label track ends with a whole line, and the recording reads back whole.
    std::string text = sound_e2e::read_text(labels);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text;
    if (records) {
        sound_e2e::Recording recording = sound_e2e::read_recording(wav);
        ASSERT_TRUE(recording.opened) << wav;
        EXPECT_GT(recording.samples.size(), 48000u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, IdleFifoReader,
    testing::Values(IdleEnd{"RecordingEsc", "take.wav", "--output", "\x1b", 0, ExitStatus::code(2)},
                    IdleEnd{"RecordingSigterm", "take.wav", "--output", nullptr, SIGTERM,
                            ExitStatus::signal(SIGTERM)},
                    IdleEnd{"RecordingFlacSighup", "take.flac", "--output", nullptr, SIGHUP,
                            ExitStatus::signal(SIGHUP)},
                    IdleEnd{"LogEsc", "log.csv", "--log", "\x1b", 0, ExitStatus::code(2)},
                    IdleEnd{"LogSigterm", "log.csv", "--log", nullptr, SIGTERM,
                            ExitStatus::signal(SIGTERM)}),
    [](const testing::TestParamInfo<IdleEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

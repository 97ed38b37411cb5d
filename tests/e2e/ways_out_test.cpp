// Every way a run can end, one row each, and what each must leave behind: the terminal in
// exactly the settings it had, the speaker silent (the last of what the sound device played
// is quiet), the exit code or signal stated for it, and the recording complete (everything
// the device played) and readable by libsndfile.
//
// Sound goes through SDL's own "disk" driver, so the real library path runs headless and what
// the device was given can be read back.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "child_process.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

const int RATE = 48000;

using sound_e2e::read_raw_floats;
using sound_e2e::read_recording;
using sound_e2e::Recording;
using sound_e2e::ScratchFolder;

// ---- Reading back what was played ----------------------------------------------------------

// Peak-to-peak over the last `seconds` (over everything when `seconds` is 0).
double swing(const std::vector<float>& samples, double seconds = 0) {
    if (samples.empty()) return 0;
    size_t count =
        seconds > 0 ? std::min(samples.size(), (size_t)(seconds * RATE)) : samples.size();
    auto [low, high] = std::minmax_element(samples.end() - (long)count, samples.end());
    return *high - *low;
}

// ---- The table -----------------------------------------------------------------------------

// How the run is started, and what its standard input and output are.
enum class Setting { Terminal, TerminalJob, PipedKeys, OutputIntoAPipe };
// Where the recording goes.
enum class RecordingTo { File, FullDisk, MissingFolder, FolderNotWritable };

struct Expected {
    ExitStatus status;
    bool tone_sounded;          // the device played a tone before the end
    const char* error_message;  // expected in what the run wrote, or nullptr
};

using Drive = std::function<void(WavorSession&)>;

struct WayOut {
    const char* name;
    Setting setting;
    std::vector<std::string> words;
    RecordingTo recording;
    Drive drive;  // takes the run to its end (Terminal / PipedKeys settings)
    Expected expected;
};

void reach_the_tone(WavorSession& run) {
    ASSERT_TRUE(pass_start_pages(run)) << run.output();
    ASSERT_TRUE(run.wait_for("Frequency calculated=")) << run.output();
    run.pause(std::chrono::milliseconds(400));
}

void at_a_page(WavorSession& run) { ASSERT_TRUE(run.wait_for("Press ANY key")) << run.output(); }

Drive then_send(void (*reach)(WavorSession&), std::string keys) {
    return [reach, keys](WavorSession& run) {
        reach(run);
        if (!testing::Test::HasFatalFailure()) run.send(keys);
    };
}

Drive then_signal(void (*reach)(WavorSession&), int signal_number) {
    return [reach, signal_number](WavorSession& run) {
        reach(run);
        if (!testing::Test::HasFatalFailure()) run.signal(signal_number);
    };
}

// Through the pages; the run then ends by itself.
void pass_start_pages_only(WavorSession& run) {
    ASSERT_TRUE(pass_start_pages(run)) << run.output();
}

// A run that is to end by itself, early or once the tone has started.
void until_the_end(WavorSession& run) { pass_start_pages(run); }

void wait_for_state(WavorSession& run, bool stopped) {
    for (int i = 0; i < 200 && (run.process_state() == 'T') != stopped; ++i) run.pause(10ms);
}

// The longest stretch in samples[from, to) over which the signal barely moves (no edge of a
// tone: a 440 Hz square wave has one every 1.1 ms), as [begin, end).
std::pair<size_t, size_t> longest_quiet_stretch(const std::vector<float>& samples, size_t from,
                                                size_t to) {
    std::pair<size_t, size_t> best = {from, from};
    size_t begin = from;
    to = std::min(to, samples.size());
    for (size_t i = from + 1; i <= to; ++i) {
        if (i == to || std::abs(samples[i] - samples[i - 1]) > 0.005f) {
            if (i - begin > best.second - best.first) best = {begin, i};
            begin = i;
        }
    }
    return best;
}

// Ctrl-Z while the tone sounds, then fg: the terminal as at the start while stopped; raw
// again after, and the tone loop still answers. Returns the device stream's length when the
// run was stopped.
size_t suspend_and_continue(WavorSession& run, const std::string& device_file) {
    reach_the_tone(run);
    if (testing::Test::HasFatalFailure()) return 0;
    run.send("\x1a");
    wait_for_state(run, true);
    EXPECT_EQ(run.process_state(), 'T');
    EXPECT_TRUE(run.terminal_as_at_start()) << describe_settings(run.settings_now());
    size_t played_when_stopped = device_file.empty() ? 0 : read_raw_floats(device_file).size();
    run.pause(300ms);
    run.signal(SIGCONT);
    for (int i = 0; i < 200 && run.terminal_as_at_start(); ++i) run.pause(10ms);
    EXPECT_FALSE(run.terminal_as_at_start()) << "raw again after fg";
    run.send("q");
    EXPECT_TRUE(run.wait_for("Frequency calculated= 540.14 Hz")) << run.output();
    run.pause(200ms);
    run.send("\x1b");
    return played_when_stopped;
}

// What the device was last given before the stop was quiet: around the point where the
// stream stood when the run was stopped (the driver's file lags by up to a stdio buffer,
// 1024 samples) lies a stretch of at least 10 ms without a tone, between the tone before
// and the tone after.
void expect_silent_while_stopped(const std::vector<float>& played, size_t at_stop) {
    const size_t LAG = 1024, QUIET = RATE / 100;
    size_t from = at_stop > 2 * LAG ? at_stop - 2 * LAG : 0;
    auto [begin, end] = longest_quiet_stretch(played, from, at_stop + 3 * LAG);
    EXPECT_GE(end - begin, QUIET) << "no silence where the run was stopped (stream at " << at_stop
                                  << ")";
    EXPECT_GT(end, at_stop) << "the silence comes before the stop";
    EXPECT_LE(begin, at_stop + LAG) << "the silence comes after the stop";
}

// `wavor ... | head -n 3` with the keys from the terminal: three lines read, the reader gone,
// then a key. Returns how the run ended; `terminal_restored` says whether the terminal had
// its settings back.
ExitStatus run_into_head(const std::vector<std::string>& words, const std::vector<std::string>& env,
                         bool& terminal_restored, std::string& shown) {
    int master = -1, slave = -1;
    if (!open_pseudo_terminal(master, slave)) return {};
    termios at_start;
    tcgetattr(slave, &at_start);

    ChildLaunch launch;
    launch.words = {WAVOR_BINARY};
    launch.words.insert(launch.words.end(), words.begin(), words.end());
    launch.env = env;
    launch.terminal = slave;
    launch.in = launch.err = ChildStream::descriptor(slave);
    launch.out = ChildStream::pipe();
    Child started = start_child(launch);
    pid_t child = started.pid;
    if (child < 0) return {};
    int out = started.out;

    // head -n 3
    int lines = 0;
    char byte;
    while (lines < 3 && read(out, &byte, 1) == 1) {
        shown += byte;
        if (byte == '\n') ++lines;
    }
    close(out);
    std::this_thread::sleep_for(200ms);
    const char key = ' ';
    ssize_t ignored = write(master, &key, 1);
    (void)ignored;

    ExitStatus status;
    int raw = 0;
    for (int i = 0; i < 500; ++i) {
        pid_t done = waitpid(child, &raw, WNOHANG);
        if (done == child) {
            status = WIFEXITED(raw) ? ExitStatus::code(WEXITSTATUS(raw))
                                    : ExitStatus::signal(WTERMSIG(raw));
            break;
        }
        char drain[256];
        fcntl(master, F_SETFL, O_NONBLOCK);
        while (read(master, drain, sizeof drain) > 0) {
        }
        std::this_thread::sleep_for(10ms);
    }
    if (status.kind == ExitStatus::StillRunning) {
        kill(child, SIGKILL);
        waitpid(child, &raw, 0);
    }
    termios now;
    tcgetattr(slave, &now);
    terminal_restored = same_settings(now, at_start);
    close(master);
    close(slave);
    return status;
}

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class WaysOut : public testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, LeavesNothingBehind) {
    const WayOut& way = GetParam();
    // A recording that cannot be written leaves no file to read back.
    bool recording_refused = way.recording != RecordingTo::File;
    ScratchFolder folder;
    std::string device = folder.path("device.raw");
    std::string file;
    switch (way.recording) {
        case RecordingTo::File: file = folder.path("run.wav"); break;
        case RecordingTo::FullDisk: file = "/dev/full"; break;
        case RecordingTo::MissingFolder: file = folder.path("no/such/folder/run.wav"); break;
        case RecordingTo::FolderNotWritable:
            if (geteuid() == 0) {
                file = "/proc/wavor-run.wav";  // not even root may make files there
            } else {
                mkdir(folder.path("read-only").c_str(), 0555);
                file = folder.path("read-only/run.wav");
            }
            break;
    }
    Launch launch{way.words, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + device}};
    launch.args.insert(launch.args.begin(), {"--output=" + file, "--bits=32"});

    ExitStatus status;
    size_t played_when_stopped = 0;
    bool terminal_restored = true;
    std::string shown;
    std::unique_ptr<WavorSession> run;
    switch (way.setting) {
        case Setting::Terminal:
        case Setting::TerminalJob:
            launch.as_job = way.setting == Setting::TerminalJob;
            run = WavorSession::in_terminal(launch);
            if (way.setting == Setting::TerminalJob) {
                played_when_stopped = suspend_and_continue(*run, device);
            } else {
                way.drive(*run);
            }
            status = run->wait_exit(10s);
            terminal_restored = run->terminal_as_at_start();
            shown = run->output();
            break;
        case Setting::PipedKeys:
            run = WavorSession::with_pipe(launch);
            way.drive(*run);
            status = run->wait_exit(10s);
            shown = run->output() + run->errors();
            break;
        case Setting::OutputIntoAPipe:
            status = run_into_head(launch.args, launch.env, terminal_restored, shown);
            break;
    }
    if (HasFatalFailure()) return;

    EXPECT_EQ(status, way.expected.status) << shown;
    EXPECT_TRUE(terminal_restored) << (run ? describe_settings(run->settings_now()) : "");
    if (way.expected.error_message != nullptr) {
        EXPECT_NE(shown.find(way.expected.error_message), std::string::npos) << shown;
    }
    // The speaker: if a tone sounded, the device's last buffers are quiet.
    std::vector<float> played = read_raw_floats(device);
    if (way.expected.tone_sounded) {
        ASSERT_GT(played.size(), (size_t)RATE / 10) << shown;
        EXPECT_GT(swing(played), 0.5) << "a tone was played";
        EXPECT_LT(swing(played, 0.005), 0.05) << "the device was closed only after the gate was";
        if (way.setting == Setting::TerminalJob)
            expect_silent_while_stopped(played, played_when_stopped);
    } else {
        EXPECT_LT(swing(played), 0.05) << "no tone was played";
    }
    if (recording_refused) return;
    if (!way.expected.tone_sounded) {
        // No tone, nothing to keep: the file is made only when the tone starts.
        EXPECT_FALSE(std::filesystem::exists(file)) << "a run that never sounded made " << file;
        return;
    }
    // The recording: complete, exactly what the device played up to the stop.
    Recording recording = read_recording(file);
    ASSERT_TRUE(recording.opened) << sf_strerror(nullptr);
    EXPECT_EQ(recording.sample_rate, RATE);
    // The device plays silence while the pages show; the recording begins with the tone.
    ASSERT_LE(recording.samples.size(), played.size());
    if (way.setting == Setting::TerminalJob) {
        // The suspend is no part of the recording: it leaves out the closing gate and the
        // quiet periods (320 frames each) played after it before the device pauses, at most
        // five counted from where the run paused, and while the device is paused SDL plays
        // silence of its own, a few of its buffers of 256 at most. The stop leaves out the
        // same: the closing gate and what the device plays after it until it closes.
        EXPECT_GE(
            recording.samples.size() + 2 * (5 * 320 + 4 * 256) + sound_e2e::leading_zeros(played),
            played.size());
    } else {
        // The recording ends at the stop; the device plays on with the closing edge (at most
        // its band-limited kernel) and silence.
        const size_t closing = 48;
        size_t pages =
            sound_e2e::leading_zeros(played) - sound_e2e::leading_zeros(recording.samples);
        ASSERT_LE(pages + recording.samples.size() + closing, played.size());
        EXPECT_TRUE(std::equal(recording.samples.begin(), recording.samples.end(),
                               played.begin() + (long)pages))
            << "the recording is what the device played after the pages";
        std::vector<float> after(
            played.begin() + (long)(pages + recording.samples.size() + closing), played.end());
        EXPECT_LT(swing(after), 0.05) << "the device played on quiet after the stop";
    }
}

const Expected ENDS_QUIETLY_AT_A_PAGE = {ExitStatus::code(0), false, nullptr};
const Expected ENDS_AFTER_THE_TONE = {ExitStatus::code(0), true, nullptr};
Expected killed_at_a_page(int n) { return {ExitStatus::signal(n), false, nullptr}; }
Expected killed_in_the_tone(int n) { return {ExitStatus::signal(n), true, nullptr}; }

const std::vector<std::string> KEYBOARD = {"440"};
const std::vector<std::string> SWEEP = {"35", "45"};

INSTANTIATE_TEST_SUITE_P(
    Rows, WaysOut,
    testing::Values(WayOut{"EscAtAPage", Setting::Terminal, KEYBOARD, RecordingTo::File,
                           then_send(at_a_page, "\x1b"), ENDS_QUIETLY_AT_A_PAGE},
                    WayOut{"EscInTheKeyboardLoop", Setting::Terminal, KEYBOARD, RecordingTo::File,
                           then_send(reach_the_tone, "\x1b"), ENDS_AFTER_THE_TONE},
                    WayOut{"EscDuringAHold", Setting::Terminal, SWEEP, RecordingTo::File,
                           then_send(reach_the_tone, "\x1b"), ENDS_AFTER_THE_TONE},
                    WayOut{"EndOfTheSweep",
                           Setting::Terminal,
                           {"35", "36", "/C:0"},
                           RecordingTo::File,
                           pass_start_pages_only,
                           ENDS_AFTER_THE_TONE},
                    WayOut{"SigtermAtAPage", Setting::Terminal, KEYBOARD, RecordingTo::File,
                           then_signal(at_a_page, SIGTERM), killed_at_a_page(SIGTERM)},
                    WayOut{"SighupAtAPage", Setting::Terminal, KEYBOARD, RecordingTo::File,
                           then_signal(at_a_page, SIGHUP), killed_at_a_page(SIGHUP)},
                    WayOut{"SigtermDuringAHold", Setting::Terminal, SWEEP, RecordingTo::File,
                           then_signal(reach_the_tone, SIGTERM), killed_in_the_tone(SIGTERM)},
                    WayOut{"SighupDuringAHold", Setting::Terminal, SWEEP, RecordingTo::File,
                           then_signal(reach_the_tone, SIGHUP), killed_in_the_tone(SIGHUP)},
                    WayOut{"SigtermInTheKeyboardLoop", Setting::Terminal, KEYBOARD,
                           RecordingTo::File, then_signal(reach_the_tone, SIGTERM),
                           killed_in_the_tone(SIGTERM)},
                    WayOut{"SighupInTheKeyboardLoop", Setting::Terminal, KEYBOARD,
                           RecordingTo::File, then_signal(reach_the_tone, SIGHUP),
                           killed_in_the_tone(SIGHUP)},
                    WayOut{"CtrlZThenFg", Setting::TerminalJob, KEYBOARD, RecordingTo::File,
                           nullptr, ENDS_AFTER_THE_TONE},
                    WayOut{"EndOfPipedKeysAtAPage", Setting::PipedKeys, KEYBOARD, RecordingTo::File,
                           [](WavorSession& run) {
                               run.send("\r");
                               run.close_input();
                           },
                           ENDS_QUIETLY_AT_A_PAGE},
                    WayOut{"EndOfPipedKeysBeforeTheSweepEnds",
                           Setting::PipedKeys,
                           {"35", "36", "/C:0"},
                           RecordingTo::File,
                           [](WavorSession& run) {
                               run.send("\r\rn\r");
                               run.close_input();
                           },
                           ENDS_AFTER_THE_TONE},
                    WayOut{"StandardOutputClosedEarly", Setting::OutputIntoAPipe, KEYBOARD,
                           RecordingTo::File, nullptr, ENDS_QUIETLY_AT_A_PAGE},
                    WayOut{"OutputOnAFullDisk",
                           Setting::Terminal,
                           KEYBOARD,
                           RecordingTo::FullDisk,
                           until_the_end,
                           {ExitStatus::code(2), false, "wavor: cannot write /dev/full"}},
                    WayOut{"OutputInAMissingFolder",
                           Setting::Terminal,
                           KEYBOARD,
                           RecordingTo::MissingFolder,
                           until_the_end,
                           {ExitStatus::code(2), false, "wavor: cannot write "}},
                    WayOut{"OutputInAFolderNotWritable",
                           Setting::Terminal,
                           KEYBOARD,
                           RecordingTo::FolderNotWritable,
                           until_the_end,
                           {ExitStatus::code(2), false, "wavor: cannot write "}}),
    [](const testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

// wavor heard through a real sound server: a private PipeWire (with its session manager and
// its PulseAudio server) on a private D-Bus, a null sink made the default output, pw-record
// capturing what is played into it, and wavor run live with SDL's pipewire driver. The
// captured tone is measured. Every process the test starts is ended by its PID.
#include <fcntl.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_measure.h"
#include "child_process.h"
#include "sound_run.h"

namespace sound_e2e {
namespace {

using namespace std::chrono_literals;

const double TONE_440_HZ = 1193180.0 / 2711;

// A helper program of the test, started with the server's environment and output to a file.
class Helper {
public:
    Helper(const std::vector<std::string>& words, const std::vector<std::string>& env,
           const std::string& log) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ChildLaunch launch;
        launch.words = words;
        launch.env = env;
        launch.in = ChildStream::null();
        launch.out = launch.err = ChildStream::descriptor(out);
        pid_ = start_child(launch).pid;
        if (out >= 0) close(out);
    }
    ~Helper() { stop(SIGTERM); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool running() {
        if (pid_ <= 0) return false;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exit_status_ = status;
            return false;
        }
        return true;
    }
    // Ends it (by its PID) and waits for it; a helper that does not go is killed.
    void stop(int signal_number) {
        if (!running()) return;
        kill(pid_, signal_number);
        for (int i = 0; i < 300 && running(); ++i) std::this_thread::sleep_for(10ms);
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &exit_status_, 0);
            pid_ = -1;
        }
    }
    // Waits for it to end by itself; its exit code, or -1.
    int wait(std::chrono::milliseconds limit) {
        for (auto waited = 0ms; waited < limit && running(); waited += 10ms)
            std::this_thread::sleep_for(10ms);
        if (running()) stop(SIGKILL);
        return WIFEXITED(exit_status_) ? WEXITSTATUS(exit_status_) : -1;
    }

private:
    pid_t pid_ = -1;
    int exit_status_ = 0;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a short client of the server to its end; its exit code.
int run_client(const std::vector<std::string>& words, const std::vector<std::string>& env,
               const std::string& log) {
    Helper client(words, env, log);
    return client.wait(5s);
}

// The part of `samples` where something sounds.
std::vector<float> sounding_part(const std::vector<float>& samples) {
    size_t first = 0, last = samples.size();
    while (first < last && fabsf(samples[first]) < 0.05f) ++first;
    while (last > first && fabsf(samples[last - 1]) < 0.05f) --last;
    return std::vector<float>(samples.begin() + (long)first, samples.begin() + (long)last);
}

TEST(SoundServer, ToneIsPlayedThroughPipeWire) {
    ScratchFolder folder;
    std::string runtime = folder.path("runtime");
    mkdir(runtime.c_str(), 0700);
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime,
                                    "HOME=" + folder.path(""),
                                    "XDG_CONFIG_HOME=" + folder.path("config"),
                                    "XDG_STATE_HOME=" + folder.path("state"),
                                    "PIPEWIRE_LOG_SYSTEMD=false",
                                    "DISABLE_RTKIT=1"};

    // A private session bus: its address is the first line it prints.
    std::string bus_file = folder.path("bus");
    Helper bus({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, env,
               bus_file);
    std::string address;
    for (int i = 0; i < 300 && address.empty() && bus.running(); ++i) {
        std::this_thread::sleep_for(10ms);
        std::string text = read_text(bus_file);
        if (text.find('\n') != std::string::npos) address = text.substr(0, text.find('\n'));
    }
    if (address.empty())
        GTEST_SKIP() << "no private D-Bus session bus could be started: " << read_text(bus_file);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);

    Helper pipewire({"pipewire"}, env, folder.path("pipewire.log"));
    std::this_thread::sleep_for(200ms);
    Helper wireplumber({"wireplumber"}, env, folder.path("wireplumber.log"));
    Helper pulse({"pipewire-pulse"}, env, folder.path("pipewire-pulse.log"));
    bool server_up = false;
    for (int i = 0; i < 50 && !server_up; ++i) {
        std::this_thread::sleep_for(100ms);
        server_up = run_client({"pactl", "info"}, env, folder.path("pactl.log")) == 0;
    }
    if (!server_up) {
        GTEST_SKIP() << "PipeWire did not start here: " << read_text(folder.path("pipewire.log"))
                     << read_text(folder.path("pipewire-pulse.log"));
    }
    ASSERT_EQ(run_client({"pactl", "load-module", "module-null-sink", "sink_name=wavor_test"}, env,
                         folder.path("load.log")),
              0)
        << read_text(folder.path("load.log"));
    ASSERT_EQ(
        run_client({"pactl", "set-default-sink", "wavor_test"}, env, folder.path("default.log")),
        0);

    std::string captured = folder.path("captured.wav");
    Helper recorder({"pw-record", "--target", "wavor_test", "-P", "stream.capture.sink=true",
                     "--rate", "48000", "--channels", "1", "--format", "f32", captured},
                    env, folder.path("pw-record.log"));
    std::this_thread::sleep_for(500ms);  // the capture stream links up

    std::vector<std::string> wavor_env = env;
    wavor_env.push_back("SDL_AUDIODRIVER=pipewire");
    SoundResult run = run_wavor({{"--duration=1.5", "440"}, wavor_env, START_KEYS});
    std::this_thread::sleep_for(300ms);  // what was played reaches the capture
    recorder.stop(SIGINT);               // pw-record finishes its file on SIGINT
    pulse.stop(SIGTERM);
    wireplumber.stop(SIGTERM);
    pipewire.stop(SIGTERM);
    bus.stop(SIGTERM);

    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, "");  // a device was found: no notice
    Recording recording = read_recording(captured);
    ASSERT_TRUE(recording.opened) << read_text(folder.path("pw-record.log"));
    EXPECT_EQ(recording.sample_rate, 48000);
    std::vector<float> tone = sounding_part(recording.samples);
    ASSERT_GT(tone.size(), 48000u) << "captured " << recording.samples.size() << " samples";
    EXPECT_LT(tone.size(), 48000u * 3);
    // A real server on a loaded machine may drop or repeat a period now and then, which the
    // fit over the whole capture sees; the exact pitch is shown by the recording tests.
    EXPECT_NEAR(measure_frequency(tone.data(), tone.size(), 48000), TONE_440_HZ,
                TONE_440_HZ * 0.005);
}

}  // namespace
}  // namespace sound_e2e

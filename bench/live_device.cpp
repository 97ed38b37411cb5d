// The live sound device measured from outside, through the tests' private PipeWire server
// with a null sink as the default output:
//   1. CPU at the same period: wavor (every thread: the process's utime + stime) beside
//      pw-play playing the same tone from a WAV file and, when SoX is installed, `play`,
//      interleaved, with the server's own CPU (PipeWire, WirePlumber, pipewire-pulse) for
//      each; medians of the rounds, printed as ratios to pw-play;
//   2. retune latency: wavor in a pseudo-terminal, a retune key written at a logged moment,
//      the sink's monitor captured in this process (each buffer stamped as it arrives), the
//      first half-period of the new pitch found in the capture: key written to new pitch at
//      the sink, at --latency 5, 20 and 100;
//   3. load: one busy process per core for the length of the run, a tone at the default
//      latency captured from the sink and searched for gaps, with pw-play at the same period
//      under the same load as the control.
//
//   live_device [--quick]      (--quick: shorter runs, fewer rounds and retunes)
#include <dirent.h>
#include <fcntl.h>
#include <math.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "audio_measure.h"
#include "sound/speaker.h"
#include "child_process.h"
#include "private_sound_server.h"
#include "sound_run.h"
#include "wavor_session.h"

namespace {

using namespace std::chrono_literals;
using sound_e2e::PrivateSoundServer;

const uint32_t RATE = 48000;

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool on_path(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

// utime + stime of a live process (all its threads), in seconds.
double process_cpu_s(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (text.empty()) return 0;
    std::string fields = text.substr(text.rfind(')') + 2);
    char state;
    long long skip, utime, stime;
    sscanf(fields.c_str(), "%c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state,
           &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &skip, &utime, &stime);
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

double server_cpu_s(const PrivateSoundServer& server) {
    double sum = 0;
    for (pid_t pid : server.server_pids()) sum += process_cpu_s(pid);
    return sum;
}

struct Measured {
    double wall_s = 0, cpu_s = 0, server_s = 0;
    std::string errors;
};

// Runs `words` to its end with the server's environment (nothing else choosing the driver):
// its CPU (every thread, from the kernel's account of the child), the server's over the run.
Measured run_measured(PrivateSoundServer& server, const std::vector<std::string>& words) {
    std::string errors = server.path("client-errors");
    ChildLaunch launch;
    launch.words = words;
    launch.env = server.env();
    launch.in = ChildStream::null();
    launch.out = ChildStream::null();
    launch.err = ChildStream::write_file(errors);
    double server_before = server_cpu_s(server);
    int64_t started = now_ns();
    Child child = start_child(launch);
    Measured m;
    int status = 0;
    rusage usage = {};
    if (child.pid > 0) wait4(child.pid, &status, 0, &usage);
    m.wall_s = (double)(now_ns() - started) / 1e9;
    m.server_s = server_cpu_s(server) - server_before;
    m.cpu_s = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec / 1e6;
    m.errors = sound_e2e::read_text(errors);
    return m;
}

// ---- Capture of the sink, in this process --------------------------------------------------

// The sink's monitor through SDL's pipewire driver; each buffer's arrival time kept, so each
// sample has the moment it was at the sink (its buffer's arrival plus its place in it: late by
// the capture's own delay, if anything).
class SinkCapture {
public:
    bool open(const std::string& sink_name, uint32_t period, double seconds) {
        samples_.assign((size_t)(seconds * RATE) + RATE, 0.0f);
        SDL_AudioSpec want = {};
        want.freq = RATE;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = (uint16_t)period;
        want.callback = &SinkCapture::callback;
        want.userdata = this;
        SDL_AudioSpec have = {};
        // SDL lists no monitors: its default capture is made to record the sink instead, by
        // the stream properties PipeWire takes from the environment (set for this stream only,
        // so no program started later has them).
        std::string props = "{ stream.capture.sink = true target.object = " + sink_name + " }";
        setenv("PIPEWIRE_PROPS", props.c_str(), 1);
        device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        unsetenv("PIPEWIRE_PROPS");
        if (device_ == 0) return false;
        SDL_PauseAudioDevice(device_, 0);
        std::this_thread::sleep_for(300ms);
        // The capture runs real-time too, where granted, so that it is not what drops.
        sched_param param = {};
        param.sched_priority = 20;
        if (tid_ > 0) sched_setscheduler((pid_t)tid_, SCHED_RR, &param);
        return true;
    }
    void close() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    ~SinkCapture() { close(); }

    size_t size() const { return std::min(count_.load(), samples_.size()); }
    const std::vector<float>& samples() const { return samples_; }
    // When sample `index` was at the sink; -1 when it is not held.
    int64_t time_of(double index) const {
        auto after =
            std::upper_bound(blocks_.begin(), blocks_.end(), index,
                             [](double i, const Block& block) { return i < (double)block.first; });
        if (after == blocks_.begin()) return -1;
        const Block& block = *(after - 1);
        return block.arrived_ns + (int64_t)((index - (double)block.first) * 1e9 / RATE);
    }

private:
    struct Block {
        size_t first;
        int64_t arrived_ns;
    };
    static void callback(void* self, uint8_t* stream, int length) {
        SinkCapture& c = *static_cast<SinkCapture*>(self);
        if (c.tid_ == 0) c.tid_ = (int64_t)syscall(SYS_gettid);
        size_t frames = (size_t)length / sizeof(float);
        size_t at = c.count_.load();
        if (at + frames > c.samples_.size()) return;
        if (c.blocks_.size() < c.blocks_.capacity())
            c.blocks_.push_back({at, now_ns()});
        else
            return;
        memcpy(c.samples_.data() + at, stream, frames * sizeof(float));
        c.count_.store(at + frames);
    }

public:
    SinkCapture() { blocks_.reserve(200000); }

private:
    uint32_t device_ = 0;
    std::vector<float> samples_;
    std::vector<Block> blocks_;
    std::atomic<size_t> count_{0};
    std::atomic<int64_t> tid_{0};
};

// Zero crossings, both ways, placed between samples: a crossing counts once the signal is past
// 0.1 on the other side.
std::vector<double> crossings(const float* x, size_t count) {
    std::vector<double> at;
    int side = 0;
    for (size_t n = 1; n < count; ++n) {
        int now = x[n] > 0.1f ? 1 : x[n] < -0.1f ? -1 : 0;
        if (now == 0 || now == side) continue;
        side = now;
        size_t k = n;
        while (k > 1 && (x[k - 1] > 0) == (x[n] > 0)) --k;
        double a = x[k - 1], c = x[k];
        at.push_back((double)(k - 1) + (c != a ? -a / (c - a) : 0.0));
    }
    return at;
}

// Drop-outs in a steady tone of half-period `half`: places where the half-periods go wrong
// (a stretch of silence, samples missing or repeated), each stretch counted once; the tone's
// first and last 50 ms left out (its start and stop).
int count_gaps(const std::vector<float>& x, size_t count, double half) {
    std::vector<double> at = crossings(x.data(), count);
    if (at.size() < 10) return -1;
    int gaps = 0;
    bool in_gap = false;
    double first = at.front() + 0.05 * RATE, last = at.back() - 0.05 * RATE;
    for (size_t k = 1; k < at.size(); ++k) {
        if (at[k - 1] < first || at[k] > last) continue;
        bool wrong = fabs((at[k] - at[k - 1]) - half) > 0.1 * half;
        if (wrong && !in_gap) {
            ++gaps;
            if (getenv("LIVE_DEVICE_GAPS")) fprintf(stderr, "gap at %.3f s\n", at[k] / RATE);
        }
        in_gap = wrong;
    }
    return gaps;
}

bool start_capture_driver(PrivateSoundServer& server) {
    for (const std::string& setting : server.env()) putenv(strdup(setting.c_str()));
    setenv("SDL_AUDIODRIVER", "pipewire", 1);
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// ---- 1. CPU --------------------------------------------------------------------------------

double cpu_side_by_side(PrivateSoundServer& server, bool quick) {
    const int rounds = quick ? 3 : 5;
    const std::string seconds = quick ? "6" : "20";
    // The same tone for pw-play and play: wavor's own, rendered.
    std::string wav = server.path("tone.wav");
    Measured render = run_measured(
        server, {WAVOR_BINARY, "--render", "--output=" + wav, "--duration=" + seconds, "440"});
    (void)render;
    bool have_play = on_path("play");
    std::vector<double> wavor_cpu, pwplay_cpu, play_cpu, wavor_server, pwplay_server, play_server;
    for (int round = 0; round < rounds; ++round) {
        Measured w = run_measured(server, {WAVOR_BINARY, "--yes", "--duration=" + seconds, "440"});
        Measured p = run_measured(server, {"pw-play", "--latency=320", wav});
        wavor_cpu.push_back(w.cpu_s / w.wall_s);
        wavor_server.push_back(w.server_s / w.wall_s);
        pwplay_cpu.push_back(p.cpu_s / p.wall_s);
        pwplay_server.push_back(p.server_s / p.wall_s);
        if (have_play) {
            // SoX through PulseAudio: its buffer set to one period of stereo 32-bit samples.
            Measured s = run_measured(server, {"play", "-q", "--buffer", "2560", "-n", "synth",
                                               seconds, "square", "440", "vol", "0.5"});
            play_cpu.push_back(s.cpu_s / s.wall_s);
            play_server.push_back(s.server_s / s.wall_s);
        }
    }
    printf(
        "CPU at a 320-frame period (wavor's default --latency=20), %s s of 440 Hz each, median\n"
        "of %d interleaved rounds, CPU time / wall time in %% of one core:\n",
        seconds.c_str(), rounds);
    printf("  %-34s %8s %8s %12s %8s\n", "", "client", "ratio", "server", "ratio");
    double pc = median(pwplay_cpu), ps = median(pwplay_server);
    auto row = [&](const char* name, const std::vector<double>& c, const std::vector<double>& s) {
        printf("  %-34s %7.2f%% %8.2f %11.2f%% %8.2f\n", name, 100 * median(c),
               pc > 0 ? median(c) / pc : 0, 100 * median(s), ps > 0 ? median(s) / ps : 0);
    };
    row("wavor (all threads)", wavor_cpu, wavor_server);
    row("pw-play --latency=320", pwplay_cpu, pwplay_server);
    if (have_play)
        row("play -n synth square 440", play_cpu, play_server);
    else
        printf("  (SoX's play is not installed: left out)\n");
    double ratio = pc > 0 ? median(wavor_cpu) / pc : 0;
    printf("  wavor / pw-play, client CPU: %.2f (target: at most 1.00)\n\n", ratio);
    return ratio;
}

// ---- 2. Retune latency ---------------------------------------------------------------------

struct Latency {
    double median_ms = -1, max_ms = -1;
};

Latency retune_latency(PrivateSoundServer& server, int latency_ms, int retunes) {
    uint32_t period = (uint32_t)latency_ms * RATE / 3000;  // as wavor takes it
    double seconds = 2.0 + retunes * 0.2;
    SinkCapture capture;
    if (!capture.open("wavor_test", period, seconds + 2)) {
        printf("retune latency at --latency=%d: no capture of the sink (%s)\n", latency_ms,
               SDL_GetError());
        return {};
    }
    std::vector<std::string> env = server.env();
    env.push_back("SDL_AUDIODRIVER=pipewire");
    auto run = e2e::WavorSession::in_terminal(
        e2e::Launch{{"--yes", "--latency=" + std::to_string(latency_ms), "440"}, env});
    if (!run->wait_for("Frequency calculated=", 5s)) {
        printf("retune latency: wavor did not reach its tone\n");
        return {};
    }
    run->pause(1000ms);
    // Q raises the tone by 100 Hz, Z lowers it again: 440.12 Hz and 540.15 Hz, half-periods
    // of 54.5 and 44.4 samples.
    struct Key {
        int64_t at_ns;
        bool up;
    };
    std::vector<Key> keys;
    srand(4321);
    for (int i = 0; i < retunes; ++i) {
        bool up = i % 2 == 0;
        keys.push_back({now_ns(), up});
        run->send(up ? "q" : "z");
        run->pause(std::chrono::milliseconds(150 + rand() % 50));
    }
    run->send("\x1b");
    run->wait_exit(5s);
    std::this_thread::sleep_for(200ms);
    capture.close();

    size_t count = capture.size();
    std::vector<double> edges = crossings(capture.samples().data(), count);
    std::vector<double> latency;
    size_t k = 1;
    for (const Key& key : keys) {
        for (; k < edges.size(); ++k) {
            int64_t at = capture.time_of(edges[k - 1]);
            if (at < key.at_ns) continue;
            double half = edges[k] - edges[k - 1];
            if (key.up ? half < 49.5 : half > 49.5) {
                latency.push_back((double)(at - key.at_ns) / 1e6);
                break;
            }
        }
    }
    std::sort(latency.begin(), latency.end());
    printf("  --latency=%-4d %3zu retunes   median %6.2f ms   min %6.2f ms   max %6.2f ms\n",
           latency_ms, latency.size(), median(latency), latency.empty() ? 0 : latency.front(),
           latency.empty() ? 0 : latency.back());
    if (latency.size() < (size_t)retunes) return {};
    return {median(latency), latency.back()};
}

// ---- 3. Load -------------------------------------------------------------------------------

// One busy process per core until the object goes.
class BusyCores {
public:
    BusyCores() {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spins = 0;
                for (;;) spins = spins + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    size_t count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

struct LoadRun {
    int gaps = -1;
    double tone_s = 0;
    std::string errors;
};

LoadRun under_load(PrivateSoundServer& server, const std::vector<std::string>& words,
                   double seconds) {
    SinkCapture capture;
    LoadRun result;
    if (!capture.open("wavor_test", 320, seconds + 3)) return result;
    {
        BusyCores busy;
        Measured m = run_measured(server, words);
        result.errors = m.errors;
    }
    std::this_thread::sleep_for(200ms);
    capture.close();
    size_t count = capture.size();
    const std::vector<float>& x = capture.samples();
    size_t first = 0, last = count;
    while (first < last && fabsf(x[first]) < 0.05f) ++first;
    while (last > first && fabsf(x[last - 1]) < 0.05f) --last;
    std::vector<float> tone(x.begin() + (long)first, x.begin() + (long)last);
    result.tone_s = (double)tone.size() / RATE;
    result.gaps = count_gaps(tone, tone.size(), RATE / (2.0 * TIMER_CLOCK_HZ / 2711));
    return result;
}

void load(PrivateSoundServer& server, bool quick) {
    const double seconds = quick ? 10 : 60;
    std::string wav = server.path("load-tone.wav");
    char duration[32];
    snprintf(duration, sizeof duration, "--duration=%g", seconds);
    run_measured(server, {WAVOR_BINARY, "--render", "--output=" + wav, duration, "440"});
    printf(
        "load: one busy process per core (%ld), %g s of 440 Hz at a 320-frame period,\n"
        "the sink captured and searched for gaps:\n",
        sysconf(_SC_NPROCESSORS_ONLN), seconds);
    for (int round = 1; round <= (quick ? 1 : 2); ++round) {
        LoadRun w = under_load(server, {WAVOR_BINARY, "--yes", duration, "440"}, seconds);
        LoadRun p = under_load(server, {"pw-play", "--latency=320", wav}, seconds);
        std::string said = w.errors.find("ran dry") != std::string::npos ? w.errors : "";
        if (!said.empty() && said.back() == '\n') said.pop_back();
        printf("  round %d  wavor                  %5.1f s of tone, %3d gaps  %s\n", round,
               w.tone_s, w.gaps, said.empty() ? "(no underrun counted)" : said.c_str());
        printf("           pw-play (the control)  %5.1f s of tone, %3d gaps\n", p.tone_s, p.gaps);
        if (w.gaps > 0 && p.gaps > 0)
            printf("           the control drops out too: the machine is the cause\n");
    }
    printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    PrivateSoundServer server;
    if (!server.ready() || !server.add_sink("wavor_test", "wavor-test-sink")) {
        printf("live_device: no private PipeWire server here: %s\n", server.why().c_str());
        return 1;
    }
    if (!start_capture_driver(server)) {
        printf("live_device: SDL's pipewire driver does not start: %s\n", SDL_GetError());
        return 1;
    }
    const char* only = getenv("LIVE_DEVICE_ONLY");  // cpu, latency or load: that part alone
    auto wanted = [only](const char* part) { return only == nullptr || strcmp(only, part) == 0; };
    bool on_target = true;
    if (wanted("cpu")) on_target = cpu_side_by_side(server, quick) <= 1.0;
    if (wanted("latency")) {
        printf(
            "retune latency, key written to the new pitch at the sink (the capture's own\n"
            "delay included), 440.12 <-> 540.15 Hz:\n");
        Latency at5 = retune_latency(server, 5, quick ? 10 : 30);
        Latency at20 = retune_latency(server, 20, quick ? 10 : 30);
        retune_latency(server, 100, quick ? 10 : 30);
        printf(
            "  (targets: at --latency=20 median <= 25 ms, max <= 40 ms; at 5 median <= 10 ms)\n\n");
        on_target = on_target && at20.median_ms >= 0 && at20.median_ms <= 25 && at20.max_ms <= 40 &&
                    at5.median_ms >= 0 && at5.median_ms <= 10;
    }
    if (wanted("load")) load(server, quick);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    printf(on_target ? "live device on its targets\n" : "live device NOT on every target\n");
    return on_target ? 0 : 1;
}

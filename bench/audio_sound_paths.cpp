// Measurements of the sound paths, printed side by side:
//   1. live CPU: the whole wavor process (every thread) while a 440 Hz tone sounds through
//      SDL's disk audio driver, as CPU time over wall time, beside the same run with no
//      device at all (the host's own idle cost) — median of several runs;
//   2. retune latency: in this process, the real SDL disk device path with a speaker behind
//      it; a new divisor is written at a known moment and the sample where the new pitch
//      begins is found in what the device was given;
//   3. offline render speed: a 203-second sweep rendered into a WAV file, as a multiple of
//      real time;
//   4. the progress line's cost: a render with standard error on a terminal against one with
//      it on /dev/null (ratio of speeds, target >= 0.98);
//   5. what making the recording's file at the tone's start costs, per type;
//   6. memory over a 24-hour offline render: peak RSS early in the run and at its end.
//
//   audio_sound_paths [--quick]      (--quick: shorter runs, and a 1-hour render for step 6)
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/time_units.h"
#include "child_process.h"
#include "pc/pc_speaker.h"
#include "playback/audio_timeline.h"
#include "playback/live_output.h"
#include "recording/recording_writer.h"
#include "sound_run.h"
#include "speaker_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

using sound_e2e::SoundResult;

// A whole run of wavor, as the tests run it, with time enough for a day's render.
SoundResult run_whole(std::vector<std::string> args, std::vector<std::string> env = {},
                      std::string keys = "", int errors_to = -1) {
    sound_e2e::SoundRun run{std::move(args), std::move(env), std::move(keys)};
    run.timeout = std::chrono::hours(2);
    run.errors_to = errors_to;
    return sound_e2e::run_wavor(run);
}

using sound_e2e::START_KEYS;
bool render_progress_too_slow = false;

void live_cpu(bool quick) {
    const int rounds = quick ? 3 : 5;
    const std::string seconds = quick ? "3" : "10";
    std::vector<double> with_device, without_device;
    for (int i = 0; i < rounds; ++i) {
        SoundResult disk =
            run_whole({"--duration=" + seconds, "440"},
                      {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}, START_KEYS);
        SoundResult none =
            run_whole({"--duration=" + seconds, "440"}, {"SDL_AUDIODRIVER=none"}, START_KEYS);
        with_device.push_back(100 * disk.cpu_seconds / disk.seconds);
        without_device.push_back(100 * none.cpu_seconds / none.seconds);
    }
    double a = median(with_device), b = median(without_device);
    printf("live CPU, %s s of 440 Hz, median of %d runs (whole process, CPU time / wall time):\n",
           seconds.c_str(), rounds);
    printf("  through the SDL disk driver   %5.2f %% of one core\n", a);
    printf("  no device (silent)            %5.2f %% of one core\n", b);
    printf("  ratio                         %5.2f\n\n", b > 0 ? a / b : 0.0);
}

// ---- Retune latency ------------------------------------------------------------------------

void write_divisor(PcSpeaker& speaker, LiveOutput& live, uint16_t divisor) {
    set_divisor(speaker, divisor, live.clock_now());
}

// Positions of the zero crossings (both ways) of `samples`: a crossing counts once the
// signal has gone past 0.1 on the other side, and is placed where it passed zero.
std::vector<double> crossings(const std::vector<float>& samples) {
    std::vector<double> at;
    int side = 0;
    for (size_t n = 1; n < samples.size(); ++n) {
        int now = samples[n] > 0.1f ? 1 : samples[n] < -0.1f ? -1 : 0;
        if (now == 0 || now == side) continue;
        side = now;
        size_t k = n;
        while (k > 1 && (samples[k - 1] > 0) == (samples[n] > 0)) --k;
        double a = samples[k - 1], c = samples[k];
        at.push_back((double)(k - 1) + (c != a ? -a / (c - a) : 0.0));
    }
    return at;
}

void retune_latency(bool quick) {
    char path[] = "/tmp/wavor-bench-disk-XXXXXX";
    close(mkstemp(path));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    const uint32_t rate = 48000;
    PcSpeaker speaker(rate);
    LiveOutput live(speaker, nullptr, 256);
    std::string error;
    if (live.open_device("", error) != LiveOutput::Opened::Yes) {
        printf("retune latency: no disk device (%s)\n\n", error.c_str());
        return;
    }
    const uint16_t LOW = 2711,
                   HIGH = 1193;  // 440.12 Hz and 1000.15 Hz: half-periods 54.5 and 24 samples
    live.start();
    write_divisor(speaker, live, LOW);
    gate(speaker, true, live.clock_now());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // When each buffer reached the device: a watcher notes the moment the frames rendered
    // move on (the disk driver writes a buffer out as soon as the callback has filled it).
    struct Handed {
        int64_t at_ns;
        uint64_t frames_before, frames_after;
    };
    std::vector<Handed> handed;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        uint64_t last = speaker.rendered_frames();
        while (watching) {
            uint64_t now = speaker.rendered_frames();
            if (now != last) {
                handed.push_back({monotonic_ns(), last, now});
                last = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    struct Retune {
        int64_t written_ns;
        uint64_t not_before_frame;  // frames already rendered when the write was made
        uint16_t divisor;
    };
    std::vector<Retune> retunes;
    const int count = quick ? 10 : 30;
    srand(12345);
    uint32_t buffer = live.device_buffer_frames();
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(120'000 + rand() % 20'000));
        uint16_t divisor = i % 2 == 0 ? HIGH : LOW;
        retunes.push_back({monotonic_ns(), speaker.rendered_frames(), divisor});
        write_divisor(speaker, live, divisor);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    watching = false;
    watcher.join();
    live.close();

    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    std::vector<float> played(bytes.size() / 4);
    memcpy(played.data(), bytes.data(), played.size() * 4);
    std::vector<double> edges = crossings(played);

    // The moment sample `frame` is played: its buffer's hand-over plus its place in it.
    auto played_at_ns = [&](double frame) -> int64_t {
        for (const Handed& h : handed) {
            if (frame < (double)h.frames_after) {
                double offset = std::max(0.0, frame - (double)h.frames_before);
                return h.at_ns + (int64_t)(offset * 1e9 / rate);
            }
        }
        return -1;
    };

    std::vector<double> latency_ms;
    for (const Retune& r : retunes) {
        // The new pitch begins at the first half-period of the new length after the write.
        bool to_high = r.divisor == HIGH;
        for (size_t k = 1; k < edges.size(); ++k) {
            if (edges[k - 1] < (double)r.not_before_frame) continue;
            double half = edges[k] - edges[k - 1];
            if (to_high ? half < 36 : half > 42) {
                int64_t at = played_at_ns(edges[k - 1]);
                if (at >= 0) latency_ms.push_back((at - r.written_ns) / 1e6);
                break;
            }
        }
    }
    std::sort(latency_ms.begin(), latency_ms.end());
    printf(
        "retune latency, port write to the first half-period of the new pitch in the device's\n");
    printf("output (SDL disk driver, %u-frame buffers at %u Hz), %zu retunes 440 <-> 1000 Hz:\n",
           buffer, rate, latency_ms.size());
    if (!latency_ms.empty()) {
        printf("  median %5.2f ms   min %5.2f ms   max %5.2f ms\n", median(latency_ms),
               latency_ms.front(), latency_ms.back());
    }
    printf(
        "  (a real device adds its own buffering: SDL's pipewire and pulseaudio drivers ask for\n");
    printf("   %u-frame periods, %.1f ms)\n\n", buffer, buffer * 1000.0 / rate);
}

// ---- Offline rendering ---------------------------------------------------------------------

void render_speed(bool quick) {
    char folder[] = "/tmp/wavor-bench-render-XXXXXX";
    mkdtemp(folder);
    std::string file = std::string(folder) + "/sweep.wav";
    std::vector<double> seconds;
    for (int i = 0; i < (quick ? 3 : 7); ++i) {
        SoundResult run = run_whole({"--render", "--output=" + file, "35", "45"});
        seconds.push_back(run.seconds);
    }
    // 101 holds, each lasting until the clock has passed 2 s: 2.01 s on a clock of hundredths.
    const double audio_s = 101 * 2.01;
    double m = median(seconds);
    printf(
        "offline render, sweep 35..45 Hz (%.2f s of audio) into WAV, whole process, median of "
        "%zu:\n",
        audio_s, seconds.size());
    printf("  %.3f s wall   %.0f x real time\n\n", m, audio_s / m);
    unlink(file.c_str());
    rmdir(folder);
}

// The progress line costs the render nothing to speak of: the same render with its standard
// error on a pseudo-terminal (the line drawn four times a second) and on /dev/null (no line),
// alternated, median of each.
void render_progress_cost(bool quick) {
    char folder[] = "/tmp/wavor-bench-progress-XXXXXX";
    mkdtemp(folder);
    std::string file = std::string(folder) + "/day.flac";
    const char* duration = quick ? "3600" : "7200";
    std::vector<std::string> args = {"--render", "--output=" + file,
                                     std::string("--duration=") + duration, "440"};
    int master = -1, far_end = -1, null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (!open_pseudo_terminal(master, far_end)) {
        printf("render progress: no pseudo-terminal to be had\n\n");
        return;
    }
    std::atomic<bool> draining{true};
    size_t drawn = 0;
    std::thread drain([&] {
        char bytes[4096];
        while (draining) {
            pollfd wait = {master, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0) continue;
            ssize_t got = read(master, bytes, sizeof bytes);
            if (got > 0) drawn += (size_t)got;
        }
    });
    // Back to back in pairs, each first in turn, so that neither gains from going first and a
    // change in the machine's load between pairs cancels out: the median of the pairs' ratios.
    // Speed by wall time, and by CPU time (what the process itself spent: on a shared machine
    // the steadier measure of what the line costs).
    std::vector<double> wall_with, wall_without, wall_ratios, cpu_ratios;
    for (int i = 0; i < (quick ? 4 : 8); ++i) {
        SoundResult pair[2];  // [0] terminal, [1] /dev/null
        for (int j = 0; j < 2; ++j) {
            int which = (i + j) % 2;
            pair[which] = run_whole(args, {}, "", which == 0 ? far_end : null);
        }
        wall_with.push_back(pair[0].seconds);
        wall_without.push_back(pair[1].seconds);
        wall_ratios.push_back(pair[1].seconds / pair[0].seconds);
        cpu_ratios.push_back(pair[1].cpu_seconds / pair[0].cpu_seconds);
    }
    draining = false;
    drain.join();
    close(master);
    close(far_end);
    close(null);
    double audio_s = atof(duration);
    double wall_ratio = median(wall_ratios), cpu_ratio = median(cpu_ratios);
    printf("offline render of %s s of 440 Hz into FLAC, %zu pairs of runs:\n", duration,
           wall_ratios.size());
    printf("  standard error a terminal (progress drawn)  %.0f x real time (median)\n",
           audio_s / median(wall_with));
    printf("  standard error /dev/null (no progress)      %.0f x real time (median)\n",
           audio_s / median(wall_without));
    printf("  speed ratio with / without, by wall time    %.3f (median of pairs)\n", wall_ratio);
    printf("  speed ratio with / without, by CPU time     %.3f (median of pairs; target >= 0.98)\n",
           cpu_ratio);
    printf("  bytes the terminal was given                %zu\n\n", drawn);
    unlink(file.c_str());
    rmdir(folder);
    if (cpu_ratio < 0.98) render_progress_too_slow = true;
}

// The recording's file is made when the tone starts, on the thread that starts it: what that
// costs the tone's start, per type (the file made over an existing one, as a second take is).
void recording_open_time(bool quick) {
    char folder[] = "/tmp/wavor-bench-open-XXXXXX";
    mkdtemp(folder);
    printf("recording made at the tone's start (open, header written), median of %d:\n",
           quick ? 9 : 31);
    for (const char* type : {"wav", "flac", "aiff", "ogg", "opus"}) {
        std::string file = std::string(folder) + "/take." + type;
        std::vector<double> ms;
        for (int i = 0; i < (quick ? 9 : 31); ++i) {
            RecordingWriter writer;
            std::string error;
            int64_t start = monotonic_ns();
            bool opened = writer.open(file, 48000, error, 48000 * 4);
            ms.push_back((double)(monotonic_ns() - start) / 1e6);
            if (!opened) printf("  %s: %s\n", type, error.c_str());
            writer.close();
        }
        printf("  .%-5s %7.3f ms\n", type, median(ms));
        unlink(file.c_str());
    }
    printf("\n");
    rmdir(folder);
}

void render_memory(bool quick) {
    // The recording goes to /dev/null by a name with the format's extension, so a day of
    // audio needs no disk; the renderer, writer thread and libsndfile do all their work.
    char folder[] = "/tmp/wavor-bench-day-XXXXXX";
    mkdtemp(folder);
    std::string file = std::string(folder) + "/day.wav";
    if (symlink("/dev/null", file.c_str()) != 0) perror("symlink");
    const char* duration = quick ? "3600" : "86400";
    SoundResult run =
        run_whole({"--render", "--output=" + file, std::string("--duration=") + duration, "440"});
    printf("offline render of %s s of 440 Hz into WAV (to /dev/null):\n", duration);
    printf("  took %.1f s (%.0f x real time)\n", run.seconds, atof(duration) / run.seconds);
    printf("  peak RSS after 1 s of rendering (%.0f s of audio): %ld kB\n",
           atof(duration) / run.seconds, run.early_peak_kb);
    printf("  peak RSS at the end:                                %ld kB (ru_maxrss %ld kB)\n",
           run.late_peak_kb, run.peak_kb);
    printf("  ratio end / early:                                  %.3f\n\n",
           run.early_peak_kb > 0 ? (double)run.late_peak_kb / run.early_peak_kb : 0.0);
    unlink(file.c_str());
    rmdir(folder);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    live_cpu(quick);
    retune_latency(quick);
    render_speed(quick);
    render_progress_cost(quick);
    recording_open_time(quick);
    render_memory(quick);
    return render_progress_too_slow ? 1 : 0;
}

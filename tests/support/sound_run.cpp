/*
 * Runs the binary once under observation and reads back what it left behind. run_wavor() puts the
 * keys in a scratch file, starts the child, then polls it until it ends or times out, sampling its
 * memory and sending the requested signal on the way. Output is read from files after the child is
 * gone, so a large output cannot block it as a full pipe would. The remaining functions load
 * recordings and raw samples into float vectors for the tests to examine.
 */
#include "sound_run.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sndfile.h>

#include "child_process.h"

namespace sound_e2e {

namespace {

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A process's peak resident memory so far (VmHWM) in kB; -1 when it cannot be read.
long peak_memory_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The 6 skips "VmHWM:"; atol then passes over the blanks and stops at the unit, so "VmHWM:
        // 5120 kB" gives 5120. A process that has ended but is not yet reaped has no such line.
        if (line.rfind("VmHWM:", 0) == 0) return atol(line.c_str() + 6);
    }
    return -1;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    char pattern[] = "/tmp/wavor-sound-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error(std::string("cannot make a scratch folder: ") + strerror(errno));
    folder_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // A test may have taken its own rights away to make writing fail.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
}

SoundResult run_wavor(const SoundRun& run) {
    ScratchFolder io;
    std::string keys_path = io.path("keys"), out_path = io.path("out"), err_path = io.path("err");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child opens it.
    std::ofstream(keys_path, std::ios::binary) << run.keys;

    ChildLaunch launch;
    launch.words = {WAVOR_BINARY};
    launch.words.insert(launch.words.end(), run.args.begin(), run.args.end());
    launch.env = run.env;
    launch.in = ChildStream::read_file(keys_path);
    launch.out = ChildStream::write_file(out_path);
    launch.err = run.errors_to >= 0 ? ChildStream::descriptor(run.errors_to)
                                    : ChildStream::write_file(err_path);
    launch.file_size_limit = run.file_size_limit;
    launch.user_id = run.user_id;

    auto started = std::chrono::steady_clock::now();
    Child child = start_child(launch);
    // A failed start leaves exited false and killed_by 0, which tells it apart from a run ended by
    // a signal.
    if (child.pid < 0) {
        SoundResult failed;
        failed.errors = "cannot start wavor: " + child.error;
        return failed;
    }
    pid_t pid = child.pid;

    SoundResult result;
    // With no signal asked for, this counts as already sent, so the loop has nothing to send.
    bool signalled = run.signal_number == 0;
    int status = 0;
    rusage usage = {};
    auto next_look = started;
    for (;;) {
        // wait4 gives the resource usage of this one child. Until it reaps the child the pid stays
        // taken, so the kill calls below cannot reach another process.
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        auto now = std::chrono::steady_clock::now();
        auto elapsed = now - started;
        if (now >= next_look) {  // the memory, every 20 ms
            long peak = peak_memory_kb(pid);
            if (peak > 0) {
                // Zero means not read yet, so the first look at or after early_look is kept, while
                // late_peak_kb is overwritten by each later look. With 1000 ms, that is usually
                // the look just after 1000 ms.
                if (result.early_peak_kb == 0 && elapsed >= run.early_look)
                    result.early_peak_kb = peak;
                result.late_peak_kb = peak;
            }
            next_look = now + std::chrono::milliseconds(20);
        }
        if (!signalled && elapsed >= run.signal_after) {
            kill(pid, run.signal_number);
            signalled = true;
        }
        if (elapsed >= run.timeout) {
            // The blocking wait4 still fills in status and usage, so a timed-out run reports its
            // costs and normally has killed_by equal to SIGKILL.
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.cpu_seconds = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec / 1e6 +
                         (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec / 1e6;
    result.peak_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.killed_by = WTERMSIG(status);
    }
    result.output = read_whole(out_path);
    result.errors = read_whole(err_path);
    return result;
}

Recording read_recording(const std::string& path) {
    Recording recording;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return recording;
    recording.opened = true;
    recording.format = info.format;
    recording.sample_rate = info.samplerate;
    recording.channels = info.channels;
    recording.samples.resize((size_t)(info.frames * info.channels));
    sf_count_t got = sf_readf_float(file, recording.samples.data(), info.frames);
    // sf_readf_float counts frames, not samples: 600 stereo frames read out of 1000 announced
    // leave 1200 floats. A negative count is taken as none.
    recording.samples.resize((size_t)(std::max<sf_count_t>(got, 0) * info.channels));
    sf_close(file);
    return recording;
}

std::vector<float> read_raw_floats(const std::string& path) {
    std::string bytes = read_whole(path);
    // The division drops an incomplete sample at the end: 10 bytes give 2 floats.
    std::vector<float> samples(bytes.size() / sizeof(float));
    // An empty file gives an empty vector, whose data() may be null: no copy then.
    if (!samples.empty()) memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Gives the full size when the samples are silent throughout, and 0 for an empty vector.
size_t leading_zeros(const std::vector<float>& samples) {
    size_t n = 0;
    while (n < samples.size() && samples[n] == 0.0f) ++n;
    return n;
}

}  // namespace sound_e2e

#include "audio/live_output.h"

#include <errno.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <SDL.h>

#include "audio/audio_driver.h"
#include "audio/recording_writer.h"
#include "base/time_units.h"
#include "speaker/pc_speaker.h"

namespace {

void sleep_until_monotonic(int64_t deadline_ns) {
    timespec at = {(time_t)(deadline_ns / NS_PER_SECOND), (long)(deadline_ns % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// The real-time priority asked for the callback's thread: above every ordinary thread, so a
// busy machine does not make the tone drop out, and below the sound server's own threads
// (PipeWire's run at 88, its clients' at 83), which must run first.
const int CALLBACK_PRIORITY = 20;

// The thread `tid` made real-time (SCHED_RR) where the system grants it: directly, or through
// rtkit; else as high an ordinary priority as is granted. It runs fine where nothing is.
void raise_priority(int64_t tid) {
    sched_param param = {};
    param.sched_priority = CALLBACK_PRIORITY;
    if (sched_setscheduler((pid_t)tid, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return;
    if (SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR) == 0)
        return;
    SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_OTHER);
}

}  // namespace

LiveOutput::LiveOutput(PcSpeaker& speaker, RecordingWriter* recording, uint32_t period_frames)
    : speaker_(speaker),
      recording_(recording),
      timeline_(speaker.sample_rate()),
      period_frames_(period_frames) {}

LiveOutput::~LiveOutput() { close(); }

LiveOutput::Opened LiveOutput::open_device(const std::string& name, std::string& error) {
    if (!audio_driver_begin(error)) return name.empty() ? Opened::NoDevice : Opened::NoSuchName;
    if (!name.empty()) {
        std::vector<std::string> names = audio_output_devices();
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            audio_driver_end();
            return Opened::NoSuchName;
        }
    }
    SDL_AudioSpec want = {};
    want.freq = (int)speaker_.sample_rate();
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = (uint16_t)period_frames_;
    want.callback = &LiveOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have = {};
    SignalsBlockedForNewThreads blocked;
    StandardErrorSilenced quiet;
    // No changes allowed: SDL converts to whatever the device takes, so the callback always
    // renders mono floats at the speaker's own rate.
    device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        audio_driver_end();
        return Opened::NoDevice;
    }
    device_rate_ = (uint32_t)have.freq;
    device_frames_ = have.samples;
    // Silence until the tone starts: the callback gives zeros while running_ is false.
    SDL_PauseAudioDevice(device_, 0);
    // Once the first callback has said which thread it runs on (it comes within a period or
    // two of a working device; one that does not is not waited for), that thread is raised.
    int64_t give_up = monotonic_ns() + 250'000'000;
    while (callback_thread_.load(std::memory_order_acquire) == 0 && monotonic_ns() < give_up)
        sleep_until_monotonic(monotonic_ns() + 1'000'000);
    raise_callback_thread();
    return Opened::Yes;
}

void LiveOutput::raise_callback_thread() {
    int64_t tid = callback_thread_.load(std::memory_order_acquire);
    if (tid == 0 || raised_) return;
    raise_priority(tid);
    raised_ = true;
}

void LiveOutput::start() {
    if (device_ == 0) return;
    raise_callback_thread();
    running_.store(true, std::memory_order_release);
}

void LiveOutput::callback(void* self, uint8_t* stream, int length) {
    LiveOutput& output = *static_cast<LiveOutput*>(self);
    float* out = reinterpret_cast<float*>(stream);
    uint32_t frames = (uint32_t)length / sizeof(float);
    // Its thread's id, read once, at the first call: the only system call a callback makes.
    if (output.callback_thread_.load(std::memory_order_relaxed) == 0)
        output.callback_thread_.store((int64_t)syscall(SYS_gettid), std::memory_order_release);
    if (output.running_.load(std::memory_order_acquire)) {
        output.render_buffer(out, frames);
    } else {
        std::fill(out, out + frames, 0.0f);
    }
}

void LiveOutput::render_buffer(float* out, uint32_t frames) {
    timeline_.buffer_started(speaker_.rendered_frames(), monotonic_ns(), frames);
    speaker_.render(out, frames);
    if (recording_ != nullptr) recording_->push_nonblocking(out, frames);
}

void LiveOutput::start_pacing() {
    pacer_buffer_.assign(period_frames_, 0.0f);
    stop_pacer_ = false;
    SignalsBlockedForNewThreads blocked;
    pacer_ = std::thread([this] { pace(); });
    running_.store(true, std::memory_order_release);
}

void LiveOutput::pace() {
    const uint32_t rate = speaker_.sample_rate();
    // A buffer is rendered when its time comes, as a device would ask for it.
    int64_t start_ns = monotonic_ns();
    uint64_t frames_since_start = 0;
    while (!stop_pacer_.load(std::memory_order_acquire)) {
        int64_t due_ns = start_ns + (int64_t)(frames_since_start * NS_PER_SECOND / rate);
        int64_t now_ns = monotonic_ns();
        if (now_ns - due_ns > 200'000'000) {
            // Far behind (the process was stopped): go on from now, as a device does.
            start_ns = now_ns;
            frames_since_start = 0;
            due_ns = now_ns;
        }
        if (due_ns > now_ns) {
            sleep_until_monotonic(due_ns);
            continue;
        }
        if (!paused_.load(std::memory_order_acquire)) {
            render_buffer(pacer_buffer_.data(), period_frames_);
        }
        frames_since_start += period_frames_;
    }
}

uint64_t LiveOutput::clock_now() const { return timeline_.clock_at(monotonic_ns()); }

void LiveOutput::wait_rendered(uint64_t clock) const {
    if (!running() || paused_) return;
    // Past `clock` by three buffers more: the band-limited step is fully out, a whole quiet
    // buffer follows it, and the device has been handed that buffer (it asks for the next
    // only once it has taken the last).
    uint32_t buffer = std::max(device_frames_, period_frames_);
    uint64_t until = clock + speaker_.clock_of_frame(3 * buffer);
    // That takes a few milliseconds; a stalled device is not waited for long.
    int64_t give_up = monotonic_ns() + 100'000'000;
    while (speaker_.rendered_clock() < until && monotonic_ns() < give_up) {
        sleep_until_monotonic(monotonic_ns() + 1'000'000);
    }
}

void LiveOutput::pause() {
    paused_ = true;
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void LiveOutput::resume() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
}

void LiveOutput::close() {
    running_.store(false, std::memory_order_release);
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a callback under way
        device_ = 0;
        audio_driver_end();
    }
    if (pacer_.joinable()) {
        stop_pacer_ = true;
        pacer_.join();
    }
}

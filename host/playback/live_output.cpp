#include "playback/live_output.h"

#include <errno.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <SDL.h>

#include "playback/audio_driver.h"
#include "playback/pipewire_output.h"
#include "recording/recording_writer.h"
#include "base/time_units.h"
#include "pc/pc_speaker.h"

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
// `keep_real_time`: a thread already real-time is left as it is (PipeWire's data thread,
// which PipeWire runs above this priority).
void raise_priority(int64_t tid, bool keep_real_time) {
    int policy = sched_getscheduler((pid_t)tid);
    if (keep_real_time && (policy == SCHED_FIFO || policy == SCHED_RR)) return;
    sched_param param = {};
    param.sched_priority = CALLBACK_PRIORITY;
    if (sched_setscheduler((pid_t)tid, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return;
    if (SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR) == 0)
        return;
    SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_OTHER);
}

}  // namespace

LiveOutput::LiveOutput(PcSpeaker& speaker, RecordingWriter* recording, uint32_t period_frames,
                       int64_t (*clock)(void))
    : speaker_(speaker),
      recording_(recording),
      clock_(clock),
      timeline_(speaker.sample_rate()),
      period_frames_(period_frames) {}

LiveOutput::~LiveOutput() { close(); }

bool LiveOutput::open_pipewire(const std::string& name, Opened& opened, std::string& error) {
    if (!PipewireOutput::wanted()) return false;
    auto stream = std::make_unique<PipewireOutput>();
    switch (stream->open(name, speaker_.sample_rate(), period_frames_,
                         &LiveOutput::pipewire_callback, this, error)) {
        case PipewireOutput::Opened::NoServer: return false;
        case PipewireOutput::Opened::NoSuchName: opened = Opened::NoSuchName; return true;
        case PipewireOutput::Opened::Failed: opened = Opened::NoDevice; return true;
        case PipewireOutput::Opened::Yes: break;
    }
    pipewire_ = std::move(stream);
    device_rate_ = speaker_.sample_rate();
    device_frames_ = period_frames_;
    counts_underruns_ = true;
    wait_for_first_callback();
    opened = Opened::Yes;
    return true;
}

LiveOutput::Opened LiveOutput::open_device(const std::string& name, std::string& error) {
    Opened opened;
    if (open_pipewire(name, opened, error)) return opened;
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
    // The disk and dummy drivers play nothing in real time: their pace is not a device's.
    std::string driver = audio_driver_name();
    counts_underruns_ = driver != "disk" && driver != "dummy";
    // Silence until the tone starts: the callback gives zeros while running_ is false.
    SDL_PauseAudioDevice(device_, 0);
    wait_for_first_callback();
    return Opened::Yes;
}

void LiveOutput::wait_for_first_callback() {
    // Once the first callback has said which thread it runs on (it comes within a period or
    // two of a working device; one that does not is not waited for), that thread is raised.
    int64_t give_up = monotonic_ns() + 250'000'000;
    while (callback_thread_.load(std::memory_order_acquire) == 0 && monotonic_ns() < give_up)
        sleep_until_monotonic(monotonic_ns() + 1'000'000);
    raise_callback_thread();
}

void LiveOutput::raise_callback_thread() {
    int64_t tid = callback_thread_.load(std::memory_order_acquire);
    if (tid == 0 || raised_) return;
    raise_priority(tid, pipewire_ != nullptr);
    raised_ = true;
}

void LiveOutput::start() {
    raise_callback_thread();
    running_.store(true, std::memory_order_release);
}

void LiveOutput::callback(void* self, uint8_t* stream, int length) {
    static_cast<LiveOutput*>(self)->fill_device_buffer(reinterpret_cast<float*>(stream),
                                                       (uint32_t)length / sizeof(float));
}

void LiveOutput::pipewire_callback(void* self, float* out, uint32_t frames) {
    static_cast<LiveOutput*>(self)->fill_device_buffer(out, frames);
}

// Everything here runs on the device's own thread at its own pace, so nothing here waits:
// no lock another thread can hold, no allocation, no system call (the clock is read through
// the vDSO). The speaker takes port writes through its lock-free queue, the recording takes
// the samples through its writer's ring.
void LiveOutput::fill_device_buffer(float* out, uint32_t frames) {
    // Its thread's id, read once, at the first call: the only system call a callback makes.
    if (callback_thread_.load(std::memory_order_relaxed) == 0)
        callback_thread_.store((int64_t)syscall(SYS_gettid), std::memory_order_release);
    if (!running_.load(std::memory_order_acquire)) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    int64_t now = clock_();
    // The device asks for a buffer each period; one that comes more than a whole period late
    // finds the device's buffer (two periods) already empty. The sound goes on where it was,
    // at its exact phase: the speaker renders by frames, not by the time that has passed.
    int64_t last = last_callback_ns_.load(std::memory_order_relaxed);
    uint32_t last_frames = last_callback_frames_.load(std::memory_order_relaxed);
    if (counts_underruns_ && last != 0 &&
        now - last > 2 * (int64_t)((uint64_t)last_frames * NS_PER_SECOND / speaker_.sample_rate()))
        ran_dry_.fetch_add(1, std::memory_order_relaxed);
    last_callback_ns_.store(now, std::memory_order_relaxed);
    last_callback_frames_.store(frames, std::memory_order_relaxed);
    render_buffer(out, frames, now);
}

void LiveOutput::render_buffer(float* out, uint32_t frames, int64_t now_ns) {
    uint64_t first = speaker_.rendered_frames();
    timeline_.buffer_started(first, now_ns, frames);
    speaker_.render(out, frames);
    uint64_t from = record_from_.load(std::memory_order_acquire);
    if (recording_ != nullptr && first + frames > from) {
        size_t skip = from > first ? (size_t)(from - first) : 0;
        recording_->push_nonblocking(out + skip, frames - skip);
    }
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
            render_buffer(pacer_buffer_.data(), period_frames_, monotonic_ns());
        }
        frames_since_start += period_frames_;
    }
}

uint64_t LiveOutput::clock_now() const { return timeline_.clock_at(clock_()); }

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
    if (pipewire_) pipewire_->set_active(false);
}

void LiveOutput::resume() {
    // The callbacks stopped while paused: the gap is not the device's.
    last_callback_ns_.store(0, std::memory_order_relaxed);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    if (pipewire_) pipewire_->set_active(true);
    paused_ = false;
}

void LiveOutput::close() {
    running_.store(false, std::memory_order_release);
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a callback under way
        device_ = 0;
        audio_driver_end();
    }
    if (pipewire_) {
        pipewire_->close();  // no callback runs once it returns
        pipewire_.reset();
    }
    if (pacer_.joinable()) {
        stop_pacer_ = true;
        pacer_.join();
    }
}

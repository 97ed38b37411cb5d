#include "audio/live_output.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <stdio.h>

#include <SDL.h>

#include "audio/recording_writer.h"
#include "base/time_units.h"
#include "speaker/pc_speaker.h"

namespace {

// Threads started while this is alive take no process signals: they all go to the main
// thread, whose waits are the ones that handle them.
class SignalsBlockedForNewThreads {
public:
    SignalsBlockedForNewThreads() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsBlockedForNewThreads() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// Sound libraries that SDL loads (ALSA's above all) print their own complaints on standard
// error while devices are probed. The one notice the user gets is ours, with SDL's reason;
// their chatter is kept off the terminal while the device is opened.
class StandardErrorSilenced {
public:
    StandardErrorSilenced() {
        fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
        if (null_fd >= 0) close(null_fd);
    }
    ~StandardErrorSilenced() {
        fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }

private:
    int saved_;
};

void sleep_until_monotonic(int64_t deadline_ns) {
    timespec at = {(time_t)(deadline_ns / NS_PER_SECOND), (long)(deadline_ns % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace

LiveOutput::LiveOutput(PcSpeaker& speaker, RecordingWriter* recording)
    : speaker_(speaker), recording_(recording), timeline_(speaker.sample_rate()) {}

LiveOutput::~LiveOutput() { close(); }

bool LiveOutput::open_device(std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "wavor");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
    SignalsBlockedForNewThreads blocked;
    StandardErrorSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want = {};
    want.freq = (int)speaker_.sample_rate();
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = BUFFER_FRAMES;
    want.callback = &LiveOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have = {};
    // No changes allowed: SDL converts to whatever the device takes, so the callback always
    // renders mono floats at the speaker's own rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_rate_ = (uint32_t)have.freq;
    device_frames_ = have.samples;
    running_.store(true, std::memory_order_release);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void LiveOutput::callback(void* self, uint8_t* stream, int length) {
    LiveOutput& output = *static_cast<LiveOutput*>(self);
    output.render_buffer(reinterpret_cast<float*>(stream), (uint32_t)length / sizeof(float));
}

void LiveOutput::render_buffer(float* out, uint32_t frames) {
    timeline_.buffer_started(speaker_.rendered_frames(), monotonic_ns(), frames);
    speaker_.render(out, frames);
    if (recording_ != nullptr) recording_->push_nonblocking(out, frames);
}

void LiveOutput::start_pacing() {
    pacer_buffer_.assign(BUFFER_FRAMES, 0.0f);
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
            render_buffer(pacer_buffer_.data(), BUFFER_FRAMES);
        }
        frames_since_start += BUFFER_FRAMES;
    }
}

uint64_t LiveOutput::clock_now() const { return timeline_.clock_at(monotonic_ns()); }

void LiveOutput::wait_rendered(uint64_t clock) const {
    if (!running() || paused_) return;
    // Past `clock` by three buffers more: the band-limited step is fully out, a whole quiet
    // buffer follows it, and the device has been handed that buffer (it asks for the next
    // only once it has taken the last).
    uint32_t buffer = device_frames_ > BUFFER_FRAMES ? device_frames_ : BUFFER_FRAMES;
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
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (pacer_.joinable()) {
        stop_pacer_ = true;
        pacer_.join();
    }
}

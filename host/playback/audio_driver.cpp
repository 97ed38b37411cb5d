#include "playback/audio_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <SDL.h>

#include "base/report.h"

SignalsBlockedForNewThreads::SignalsBlockedForNewThreads() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

SignalsBlockedForNewThreads::~SignalsBlockedForNewThreads() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

StandardErrorSilenced::StandardErrorSilenced() : hold_(standard_error_lock()) {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
}

StandardErrorSilenced::~StandardErrorSilenced() {
    fflush(stderr);
    if (saved_ >= 0) {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
}

namespace {

bool start_subsystem(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    error = SDL_GetError();
    return false;
}

}  // namespace

// SDL keeps a little storage (its last error) for each thread that calls it, and frees it by
// itself only for threads it made: for ours (a lost device is tried again from one), at the
// thread's exit.
struct SdlThreadStorage {
    ~SdlThreadStorage() { SDL_TLSCleanup(); }
};

bool audio_driver_begin(std::string& error, const std::string& driver) {
    thread_local SdlThreadStorage freed_at_exit;
    (void)freed_at_exit;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "wavor");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "PC speaker");
    // SDL's own audio threads real-time too, where the system grants it.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    SignalsBlockedForNewThreads blocked;
    StandardErrorSilenced quiet;
    if (!driver.empty()) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
        bool started = start_subsystem(error);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return started;
    }
    const char* chosen = getenv("SDL_AUDIODRIVER");
    if (chosen == nullptr || *chosen == '\0') {
        // SDL's pipewire driver starts only when a PipeWire server answers.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
        std::string ignored;
        if (start_subsystem(ignored)) return true;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    return start_subsystem(error);
}

void audio_driver_end(void) { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::string audio_driver_name(void) {
    const char* name = SDL_GetCurrentAudioDriver();
    return name != nullptr ? name : "";
}

std::vector<std::string> audio_output_devices(void) {
    std::vector<std::string> names;
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr) names.push_back(name);
    }
    return names;
}

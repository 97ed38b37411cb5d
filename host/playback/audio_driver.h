// SDL's audio subsystem: started with the driver wavor prefers, the names of its output
// devices, and the guards every SDL call that starts threads or probes devices runs under.
//
// The driver: the one SDL_AUDIODRIVER names when the user has set it; otherwise SDL's PipeWire
// driver when a PipeWire server answers (SDL would reach it through its PulseAudio layer, at more
// cost in wavor and in the server); otherwise SDL's own order.
#ifndef WAVOR_HOST_AUDIO_DRIVER_H
#define WAVOR_HOST_AUDIO_DRIVER_H

#include <signal.h>

#include <mutex>
#include <string>
#include <vector>

// Starts SDL's audio subsystem, with `driver` when one is named (the one a lost device
// played through). False, with SDL's reason in `error`, when no driver starts. Every
// successful call is matched by one audio_driver_end().
bool audio_driver_begin(std::string& error, const std::string& driver = "");
void audio_driver_end(void);

// While started: the driver in use ("pipewire", "pulseaudio", "alsa", "disk", ...) and the
// names of its output devices, as --device takes them.
std::string audio_driver_name(void);
std::vector<std::string> audio_output_devices(void);

// Threads started while this is alive take no process signals: they all go to the main
// thread, whose waits are the ones that handle them.
class SignalsBlockedForNewThreads {
public:
    SignalsBlockedForNewThreads();
    ~SignalsBlockedForNewThreads();
    SignalsBlockedForNewThreads(const SignalsBlockedForNewThreads&) = delete;
    SignalsBlockedForNewThreads& operator=(const SignalsBlockedForNewThreads&) = delete;

private:
    sigset_t previous_;
};

// Sound libraries that SDL loads (ALSA's above all) print their own complaints on standard
// error while devices are probed. The one notice the user gets is ours, with SDL's reason;
// their chatter is kept off the terminal while this is alive (and the program's own messages
// wait until it is gone).
class StandardErrorSilenced {
public:
    StandardErrorSilenced();
    ~StandardErrorSilenced();
    StandardErrorSilenced(const StandardErrorSilenced&) = delete;
    StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

private:
    std::lock_guard<std::mutex> hold_;
    int saved_;
};

#endif

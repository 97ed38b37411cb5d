/*
 * Plays sound through an SDL device that pulls mono floats from the fill function the request
 * supplied. Opening starts the audio driver, checks the name, opens the device and unpauses it;
 * from then on SDL's thread calls back for each buffer. A nonzero device_ means both device and
 * driver are held, and closing releases them in that order.
 */
#include "playback/sdl_output.h"

#include <algorithm>
#include <vector>

#include <SDL.h>

#include "playback/audio_driver.h"

SdlOutput::~SdlOutput() { close(); }

AudioSink::Opened SdlOutput::open(const SinkRequest& request, SinkFigures& figures,
                                  std::string& error) {
    const std::string& name = request.name;
    if (!audio_driver_begin(error, driver_))
        return name.empty() ? Opened::Failed : Opened::NoSuchName;
    // Every way out from here on without a device must end the driver itself, since close() does
    // nothing while device_ is 0.
    if (!name.empty()) {
        std::vector<std::string> names = audio_output_devices();
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            audio_driver_end();
            return Opened::NoSuchName;
        }
    }
    // Set before the device exists, because the callback reads both on another thread.
    fill_ = request.fill;
    user_ = request.user;
    SDL_AudioSpec want = {};
    want.freq = (int)request.rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = (uint16_t)request.period_frames;
    want.callback = &SdlOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have = {};
    SignalsBlockedForNewThreads blocked;
    StandardErrorSilenced quiet;
    // No changes allowed: SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
    if (device_ == 0) {
        // Copied before the driver ends, as later SDL calls may replace the message.
        error = SDL_GetError();
        audio_driver_end();
        return Opened::Failed;
    }
    figures.rate = (uint32_t)have.freq;
    figures.buffer_frames = have.samples;
    figures.device = true;
    // The disk and dummy drivers play nothing in real time: their pace is not a device's.
    driver_ = audio_driver_name();
    figures.real_time = driver_ != "disk" && driver_ != "dummy";
    // Playing from now on: silence until the tone starts.
    SDL_PauseAudioDevice(device_, 0);
    return Opened::Yes;
}

// SDL gives the length in bytes; with one channel a frame is one float, so 2048 bytes ask for 512
// frames.
void SdlOutput::callback(void* self, uint8_t* stream, int length) {
    auto* output = static_cast<SdlOutput*>(self);
    output->fill_(output->user_, reinterpret_cast<float*>(stream),
                  (uint32_t)length / sizeof(float));
}

void SdlOutput::pause() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void SdlOutput::resume() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

// The new sink is returned unopened; its open() hands the copied driver_ to audio_driver_begin.
std::unique_ptr<AudioSink> SdlOutput::again() const {
    auto sink = std::make_unique<SdlOutput>();
    sink->driver_ = driver_;
    return sink;
}

bool SdlOutput::lost() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlOutput::close() {
    // Makes a repeated close, or the destructor after one, harmless: the driver is ended once per
    // successful open.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for a callback under way
    device_ = 0;
    audio_driver_end();
}

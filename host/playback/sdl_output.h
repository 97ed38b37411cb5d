// The sound played through an SDL audio device, whose callback runs on SDL's own thread.
// SDL converts to whatever the device takes, so the callback always fills mono floats at the
// speaker's own rate.
#ifndef WAVOR_HOST_SDL_OUTPUT_H
#define WAVOR_HOST_SDL_OUTPUT_H

#include <memory>
#include <string>

#include "playback/audio_sink.h"

class SdlOutput : public AudioSink {
public:
    SdlOutput() = default;
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Absent never: with no driver at all there is no device (Failed), or none of the name.
    Opened open(const SinkRequest& request, SinkFigures& figures, std::string& error) override;
    void start() override {}
    void pause() override;
    void resume() override;
    void close() override;
    // SDL stops a device it has lost (paused is another status).
    bool lost() const override;
    // Opens through the driver this one played through.
    std::unique_ptr<AudioSink> again() const override;

private:
    static void callback(void* self, uint8_t* stream, int length);

    uint32_t device_ = 0;
    void (*fill_)(void* user, float* out, uint32_t frames) = nullptr;
    void* user_ = nullptr;
    std::string driver_;  // SDL's driver, once opened; set: the one to open with
};

#endif

// No device: a thread of its own asks for each buffer when its time comes by the wall clock,
// as a device would, so the run's clock goes on and a recording still fills in real time.
#ifndef WAVOR_HOST_PACED_CLOCK_H
#define WAVOR_HOST_PACED_CLOCK_H

#include <atomic>
#include <thread>
#include <vector>

#include "playback/audio_sink.h"

class PacedClock : public AudioSink {
public:
    PacedClock() = default;
    ~PacedClock() override;
    PacedClock(const PacedClock&) = delete;
    PacedClock& operator=(const PacedClock&) = delete;

    Opened open(const SinkRequest& request, SinkFigures& figures, std::string& error) override;
    void start() override;
    void pause() override { paused_.store(true, std::memory_order_release); }
    void resume() override { paused_.store(false, std::memory_order_release); }
    void close() override;

private:
    void pace();

    void (*fill_)(void* user, float* out, uint32_t frames) = nullptr;
    void* user_ = nullptr;
    uint32_t rate_ = 0;
    std::vector<float> buffer_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
};

#endif

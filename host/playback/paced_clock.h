// No device: a thread of its own asks for each buffer when its time comes by the wall clock,
// as a device would, so the run's clock goes on and a recording still fills in real time.
#ifndef WAVOR_HOST_PACED_CLOCK_H
#define WAVOR_HOST_PACED_CLOCK_H

#include <stdint.h>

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
    // The first buffer is due at `due_ns` on the monotonic clock (one in the past is rendered
    // at once, up to now), not when start() is called: it takes over from a device that has
    // gone away without a gap in the run's time.
    void first_due_at(int64_t due_ns) { first_due_ns_ = due_ns; }
    // Its thread ends after the buffer it is filling, asking for no more (a device has taken
    // over), so that close() then waits for nothing. Safe from any thread, its own too.
    void stop_soon() { stop_.store(true, std::memory_order_release); }

private:
    void pace();

    void (*fill_)(void* user, float* out, uint32_t frames) = nullptr;
    void* user_ = nullptr;
    uint32_t rate_ = 0;
    int64_t first_due_ns_ = 0;  // 0: when started
    std::vector<float> buffer_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
};

#endif

// A sound device that went away, tried again on a thread of its own every half second (never
// on the main line, whose keys and clock do not wait for it) until it opens and plays: then
// it is held, calling back, for the main line to take it over.
#ifndef WAVOR_HOST_DEVICE_REOPENER_H
#define WAVOR_HOST_DEVICE_REOPENER_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "playback/audio_sink.h"

class DeviceReopener {
public:
    // `lost`: the sink that went away (closed), whose again() makes each new try; `request`:
    // what it is opened with, its callbacks relayed through this object, which is therefore
    // to outlive the sink it opens. `raise`: makes a callback's thread real-time.
    DeviceReopener(std::unique_ptr<AudioSink> lost, const SinkRequest& request,
                   void (*raise)(int64_t tid, bool keep_real_time));
    ~DeviceReopener();
    DeviceReopener(const DeviceReopener&) = delete;
    DeviceReopener& operator=(const DeviceReopener&) = delete;

    // A device has opened and calls back. Safe from any thread.
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Once ready: its figures (read on any thread once ready() is seen).
    const SinkFigures& figures() const { return figures_; }
    // Once ready, on the main line: the device, to be closed before this object goes.
    std::unique_ptr<AudioSink> take();
    // No more tries; a device opened and not taken is closed. Repeatable.
    void stop();

private:
    static void relay(void* self, float* out, uint32_t frames);
    void keep_trying();
    // Waits up to `ns`, or until stop(); false once stopped.
    bool wait_ns(int64_t ns);

    std::unique_ptr<AudioSink> lost_;
    SinkRequest request_;
    void (*raise_)(int64_t tid, bool keep_real_time);
    std::unique_ptr<AudioSink> opened_;
    SinkFigures figures_;
    std::atomic<int64_t> callback_thread_{0};  // the kernel's id of the opened one's thread
    std::atomic<bool> ready_{false};
    std::mutex lock_;
    std::condition_variable woken_;
    bool stopping_ = false;
    std::thread thread_;
};

#endif

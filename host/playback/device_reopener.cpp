#include "playback/device_reopener.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/time_units.h"
#include "playback/audio_driver.h"

namespace {

// How often the device is tried again: the sound comes back within about this of the server.
const int64_t RETRY_NS = 500'000'000;
// How long an opened device is given to call back before it is closed and tried again (a
// stream the server has taken may wait for a sink to appear before it plays).
const int64_t FIRST_CALLBACK_NS = 2 * NS_PER_SECOND;
// How long it is left calling back before it takes over.
const int64_t SETTLING_NS = 250'000'000;

}  // namespace

DeviceReopener::DeviceReopener(std::unique_ptr<AudioSink> lost, const SinkRequest& request,
                               void (*raise)(int64_t tid, bool keep_real_time))
    : lost_(std::move(lost)), request_(request), raise_(raise) {
    SignalsBlockedForNewThreads blocked;
    thread_ = std::thread([this] { keep_trying(); });
}

DeviceReopener::~DeviceReopener() { stop(); }

void DeviceReopener::relay(void* self, float* out, uint32_t frames) {
    auto* reopener = static_cast<DeviceReopener*>(self);
    if (reopener->callback_thread_.load(std::memory_order_relaxed) == 0)
        reopener->callback_thread_.store((int64_t)syscall(SYS_gettid), std::memory_order_release);
    reopener->request_.fill(reopener->request_.user, out, frames);
}

bool DeviceReopener::wait_ns(int64_t ns) {
    std::unique_lock<std::mutex> hold(lock_);
    woken_.wait_for(hold, std::chrono::nanoseconds(ns), [this] { return stopping_; });
    return !stopping_;
}

void DeviceReopener::keep_trying() {
    SinkRequest request = request_;
    request.fill = &DeviceReopener::relay;
    request.user = this;
    while (wait_ns(RETRY_NS)) {
        std::unique_ptr<AudioSink> sink = lost_->again();
        if (!sink) return;
        SinkFigures figures;
        std::string error;
        callback_thread_.store(0, std::memory_order_relaxed);  // the last try's calls no more
        if (sink->open(request, figures, error) != AudioSink::Opened::Yes || !figures.device)
            continue;
        int64_t give_up = monotonic_ns() + FIRST_CALLBACK_NS;
        while (callback_thread_.load(std::memory_order_acquire) == 0 && !sink->lost() &&
               monotonic_ns() < give_up && wait_ns(1'000'000)) {
        }
        // A device just opened may call back unevenly for a moment: it takes over once it
        // has settled, as the first one did while the pages showed.
        int64_t settled = monotonic_ns() + SETTLING_NS;
        while (callback_thread_.load(std::memory_order_acquire) != 0 && !sink->lost() &&
               monotonic_ns() < settled && wait_ns(10'000'000)) {
        }
        int64_t tid = callback_thread_.load(std::memory_order_acquire);
        if (tid == 0 || sink->lost()) {
            sink->close();
            continue;
        }
        raise_(tid, figures.runs_real_time);
        opened_ = std::move(sink);
        figures_ = figures;
        ready_.store(true, std::memory_order_release);
        return;
    }
}

std::unique_ptr<AudioSink> DeviceReopener::take() { return std::move(opened_); }

void DeviceReopener::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (opened_) opened_->close();
}

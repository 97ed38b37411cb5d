#include "playback/paced_clock.h"

#include "base/time_units.h"
#include "playback/audio_driver.h"

PacedClock::~PacedClock() { close(); }

AudioSink::Opened PacedClock::open(const SinkRequest& request, SinkFigures&, std::string&) {
    fill_ = request.fill;
    user_ = request.user;
    rate_ = request.rate;
    buffer_.assign(request.period_frames, 0.0f);
    return Opened::Yes;
}

void PacedClock::start() {
    if (thread_.joinable()) return;
    stop_ = false;
    SignalsBlockedForNewThreads blocked;
    thread_ = std::thread([this] { pace(); });
}

void PacedClock::pace() {
    const uint32_t period = (uint32_t)buffer_.size();
    // A buffer is asked for when its time comes, as a device would ask for it.
    int64_t start_ns = first_due_ns_ != 0 ? first_due_ns_ : monotonic_ns();
    uint64_t frames_since_start = 0;
    while (!stop_.load(std::memory_order_acquire)) {
        int64_t due_ns = start_ns + (int64_t)(frames_since_start * NS_PER_SECOND / rate_);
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
        if (!paused_.load(std::memory_order_acquire)) fill_(user_, buffer_.data(), period);
        frames_since_start += period;
    }
}

void PacedClock::close() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
}

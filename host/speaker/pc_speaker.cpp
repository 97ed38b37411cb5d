#include "speaker/pc_speaker.h"

#include <algorithm>

namespace {

constexpr size_t CHUNK_FRAMES = 4096;  // the most samples one pass of the model renders

}  // namespace

PcSpeaker::PcSpeaker(uint32_t sample_rate, size_t queue_capacity, uint8_t port61)
    : sample_rate_(sample_rate),
      timer_(port61),
      buffer_(sample_rate, TIMER_CLOCK_HZ, CHUNK_FRAMES + 1),
      queue_(std::max<size_t>(queue_capacity, 1)),
      port61_written_(port61) {}

uint64_t PcSpeaker::clock_of_frame(uint64_t frame) const {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(frame) * TIMER_CLOCK_HZ /
                                 sample_rate_);
}

void PcSpeaker::port_write(uint16_t port, uint8_t value, uint64_t at_clock) {
    if (port != 0x42 && port != 0x43 && port != 0x61) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (port == 0x61) port61_written_ = value;
    at_clock = std::max(at_clock, last_queued_clock_);
    if (queue_empty() && at_clock <= timer_.now()) {
        apply(PortEvent{at_clock, port, value});
        return;
    }
    if (queue_count_ == queue_.size()) {
        apply(queue_front());
        queue_pop();
    }
    queue_[(queue_head_ + queue_count_) % queue_.size()] = PortEvent{at_clock, port, value};
    ++queue_count_;
    last_queued_clock_ = at_clock;
}

uint8_t PcSpeaker::port_read(uint16_t port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (port) {
        case 0x61: return port61_written_;
        case 0x42: return 0x00;
        default: return 0xFF;
    }
}

void PcSpeaker::queue_pop() {
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
}

void PcSpeaker::apply(const PortEvent& event) {
    auto sink = [this](LevelTransition t) {
        buffer_.add_step(t.clock, t.level ? SPEAKER_STEP : -SPEAKER_STEP);
    };
    switch (event.port) {
        case 0x43: timer_.write_control(event.value, sink); break;
        case 0x42: timer_.write_count(event.value, sink); break;
        case 0x61: timer_.set_port61(event.value, sink); break;
    }
}

void PcSpeaker::render(float* out, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (frames > 0) {
        size_t chunk = std::min(frames, CHUNK_FRAMES);
        render_chunk(out, chunk);
        out += chunk;
        frames -= chunk;
    }
}

void PcSpeaker::render_chunk(float* out, size_t frames) {
    auto sink = [this](LevelTransition t) {
        buffer_.add_step(t.clock, t.level ? SPEAKER_STEP : -SPEAKER_STEP);
    };
    uint64_t end_clock = clock_of_frame(frames_ + frames);
    while (!queue_empty() && queue_front().clock <= end_clock) {
        timer_.advance(queue_front().clock, sink);
        apply(queue_front());
        queue_pop();
    }
    timer_.advance(end_clock, sink);
    buffer_.end_frame(end_clock);
    size_t got = buffer_.read_samples(out, frames);
    std::fill(out + got, out + frames, 0.0f);  // cannot happen: the frame covers them all
    frames_ += frames;
}

uint64_t PcSpeaker::rendered_clock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clock_of_frame(frames_);
}

uint64_t PcSpeaker::rendered_frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

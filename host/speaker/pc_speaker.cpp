/*
 * Turns timestamped port writes into samples: a write waits in a ring queue until rendering
 * reaches its clock, then changes the timer model, whose level steps reach the output through the
 * band-limited buffer. One mutex guards all of this, and the private helpers expect it to be held.
 * Time moves on only as frames are rendered.
 */
#include "speaker/pc_speaker.h"

#include <algorithm>

#include "contract.h"
#include "sound/speaker.h"

namespace {

constexpr size_t CHUNK_FRAMES = 4096;  // the most samples one pass of the model renders

}  // namespace

// A square wave between -1 and +1 peaks at 2 * step_peak() - 1; any level path within [-1, 1]
// stays within total_variation().
double PcSpeaker::highest_peak() {
    return (2.0 * BandLimitedBuffer::step_peak() - 1.0) / BandLimitedBuffer::total_variation();
}

// The buffer's one extra sample is for a step on a chunk's end clock: where that clock falls
// exactly on a frame (frame 48000 at 48000 Hz), the first tap lies 4097 samples past the first
// unread one.
PcSpeaker::PcSpeaker(uint32_t sample_rate, size_t queue_capacity, uint8_t port61, float peak)
    : sample_rate_(sample_rate),
      timer_(port61),
      buffer_(sample_rate, TIMER_CLOCK_HZ, CHUNK_FRAMES + 1,
              float(peak / (2.0 * BandLimitedBuffer::step_peak() - 1.0))),
      queue_(std::max<size_t>(queue_capacity, 1)),
      port61_written_(port61) {
    CONTRACT(peak > 0.0f && peak <= float(highest_peak()),
             "above highest_peak() the band-limited edges of some sounds would clip");
}

// Worked from the absolute frame, so rounding down never adds up: frame 4096 at 48000 Hz is clock
// 101818.
uint64_t PcSpeaker::clock_of_frame(uint64_t frame) const {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(frame) * TIMER_CLOCK_HZ /
                                 sample_rate_);
}

void PcSpeaker::port_write(uint16_t port, uint8_t value, uint64_t at_clock) {
    if (port != TIMER_CHANNEL2_PORT && port != TIMER_MODE_PORT && port != SYSTEM_CONTROL_PORT)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reads see the new value at once, even while the write is still queued.
    if (port == SYSTEM_CONTROL_PORT) port61_written_ = value;
    // Keeps the queue in time order: a write stamped before the last one queued takes that one's
    // clock.
    at_clock = std::max(at_clock, last_queued_clock_);
    if (queue_empty() && at_clock <= timer_.now()) {
        apply(PortEvent{at_clock, port, value});
        return;
    }
    // With the ring full, the oldest write takes effect early, at the timer's present clock, so
    // none is lost.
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
        case SYSTEM_CONTROL_PORT: return port61_written_;
        case TIMER_CHANNEL2_PORT: return 0x00;
        default: return 0xFF;
    }
}

void PcSpeaker::queue_pop() {
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
}

void PcSpeaker::apply(const PortEvent& event) {
    switch (event.port) {
        case TIMER_MODE_PORT: timer_.write_control(event.value, to_buffer()); break;
        case TIMER_CHANNEL2_PORT: timer_.write_count(event.value, to_buffer()); break;
        case SYSTEM_CONTROL_PORT: timer_.set_port61(event.value, to_buffer()); break;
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
    uint64_t end_clock = clock_of_frame(frames_ + frames);
    // The timer is advanced first because apply() acts wherever it stands. An event exactly on the
    // end clock belongs to this chunk.
    while (!queue_empty() && queue_front().clock <= end_clock) {
        timer_.advance(queue_front().clock, to_buffer());
        apply(queue_front());
        queue_pop();
    }
    timer_.advance(end_clock, to_buffer());
    buffer_.end_frame(end_clock);
    size_t got = buffer_.read_samples(out, frames);
    CONTRACT(got == frames,
             "a chunk is at most the buffer's capacity, and its end frame finishes it");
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

/*
 * Writers stamp port writes with a timer clock and push them into a ring; whoever holds the model
 * takes them out in order and plays them through the timer. Each level change the timer reports
 * goes to a sink, which either adds a step to the sample buffer or appends it to a list. Rendering
 * runs in chunks: the timer advances to each write's clock, the write is applied, the timer runs
 * on to the chunk's end, and the new frame count is published. The timer, buffer and sink choice
 * may be used only between take_model() and release_model().
 */
#include "pc/pc_speaker.h"

#include <algorithm>

#include "contract.h"
#include "pc/mul_div.h"
#include "sound/speaker.h"

namespace {

constexpr size_t CHUNK_FRAMES = 4096;  // the most samples one pass of the model renders

}  // namespace

// A square wave between -1 and +1 peaks at 2 * step_peak() - 1; any level path within [-1, 1]
// stays within total_variation().
double PcSpeaker::highest_peak() {
    // The constructor's scale makes the worst reading peak * total_variation() / (2 * step_peak()
    // - 1), which is exactly 1 at this peak.
    return (2.0 * BandLimitedBuffer::step_peak() - 1.0) / BandLimitedBuffer::total_variation();
}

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

uint64_t PcSpeaker::clock_of_frame(uint64_t frame) const {
    // Worked out from frame 0 each time, so rounding never adds up: at 48000 Hz frames 1 and 2 sit
    // at clocks 24 and 49, not 24 and 48.
    return mul_div_floor(frame, TIMER_CLOCK_HZ, sample_rate_);
}

void PcSpeaker::port_write(uint16_t port, uint8_t value, uint64_t at_clock) {
    if (port != TIMER_CHANNEL2_PORT && port != TIMER_MODE_PORT && port != SYSTEM_CONTROL_PORT)
        return;
    HeldWritersLock lock(writers_);
    if (port == SYSTEM_CONTROL_PORT) port61_written_ = value;
    // The renderer stops at the first write that is still ahead, so clocks in the ring must not go
    // backwards: a write stamped 900 after one at 1000 is queued at 1000.
    at_clock = std::max(at_clock, last_queued_clock_);
    last_queued_clock_ = at_clock;
    uint64_t head = pushed_.load(std::memory_order_relaxed);
    if (head - taken_.load(std::memory_order_acquire) == queue_.size()) {
        // Full: nothing has rendered for a long while. The oldest write takes effect at once,
        // by the model's owner of the moment (this writer, while the renderer is not in it).
        take_model();
        uint64_t tail = taken_.load(std::memory_order_relaxed);
        // The renderer may have emptied slots before the model was taken, so the count is checked
        // again; with room made, nothing is applied early.
        if (head - tail == queue_.size()) {
            const PortEvent& oldest = queue_[tail % queue_.size()];
            steps_out_ != nullptr ? apply(oldest, to_steps()) : apply(oldest, to_buffer());
            taken_.store(tail + 1, std::memory_order_release);
        }
        release_model();
    }
    queue_[head % queue_.size()] = PortEvent{at_clock, port, value};
    // Stored only after the slot is filled, so a renderer that sees the new count also sees the
    // whole event.
    pushed_.store(head + 1, std::memory_order_release);
}

uint8_t PcSpeaker::port_read(uint16_t port) const {
    HeldWritersLock lock(writers_);
    switch (port) {
        case SYSTEM_CONTROL_PORT: return port61_written_;
        case TIMER_CHANNEL2_PORT: return 0x00;
        default: return 0xFF;
    }
}

// The exchange returns the former value, so only the caller that finds false gets through. An
// owner calling this again would spin forever.
void PcSpeaker::take_model() {
    // Held by the renderer for one render, by a writer for one write's apply: never long.
    while (model_taken_.exchange(true, std::memory_order_acquire)) {
    }
}

void PcSpeaker::release_model() { model_taken_.store(false, std::memory_order_release); }

template <class Sink>
void PcSpeaker::apply(const PortEvent& event, Sink&& sink) {
    switch (event.port) {
        case TIMER_MODE_PORT: timer_.write_control(event.value, sink); break;
        case TIMER_CHANNEL2_PORT: timer_.write_count(event.value, sink); break;
        case SYSTEM_CONTROL_PORT: timer_.set_port61(event.value, sink); break;
    }
}

void PcSpeaker::render(float* out, size_t frames) {
    take_model();
    CONTRACT(steps_out_ == nullptr, "a speaker whose steps go elsewhere sounds none of them");
    while (frames > 0) {
        size_t chunk = std::min(frames, CHUNK_FRAMES);
        render_chunk(out, chunk);
        out += chunk;
        frames -= chunk;
    }
    release_model();
}

void PcSpeaker::send_steps_to(std::vector<LevelTransition>* steps) {
    take_model();
    steps_out_ = steps;
    release_model();
}

void PcSpeaker::render_steps(size_t frames) {
    CONTRACT(steps_out_ != nullptr, "the steps of a render of steps go somewhere");
    take_model();
    while (frames > 0) {
        size_t chunk = std::min(frames, CHUNK_FRAMES);
        // Published per chunk, so other threads see the rendered clock move in strides of up to
        // 4096 frames.
        frames_.store(advance_chunk(chunk, to_steps()), std::memory_order_release);
        frames -= chunk;
    }
    release_model();
}

void PcSpeaker::render_chunk(float* out, size_t frames) {
    uint64_t done = advance_chunk(frames, to_buffer());
    size_t got = buffer_.read_samples(out, frames);
    CONTRACT(got == frames,
             "a chunk is at most the buffer's capacity, and its end frame finishes it");
    frames_.store(done, std::memory_order_release);
}

template <class Sink>
uint64_t PcSpeaker::advance_chunk(size_t frames, Sink&& sink) {
    uint64_t done = frames_.load(std::memory_order_relaxed);
    uint64_t end_clock = clock_of_frame(done + frames);
    uint64_t head = pushed_.load(std::memory_order_acquire);
    uint64_t tail = taken_.load(std::memory_order_relaxed);
    for (; tail != head && queue_[tail % queue_.size()].clock <= end_clock; ++tail) {
        const PortEvent& event = queue_[tail % queue_.size()];
        // The timer first runs up to the write's clock under its old settings; applying first
        // would change sound that precedes the write.
        timer_.advance(event.clock, sink);
        apply(event, sink);
    }
    // Hands the slots back to the writers, so it must follow the last use of the events.
    taken_.store(tail, std::memory_order_release);
    timer_.advance(end_clock, sink);
    buffer_.end_frame(end_clock);
    return done + frames;
}

uint64_t PcSpeaker::rendered_clock() const {
    return clock_of_frame(frames_.load(std::memory_order_acquire));
}

uint64_t PcSpeaker::rendered_frames() const { return frames_.load(std::memory_order_acquire); }

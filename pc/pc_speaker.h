// The emulated PC speaker of the host and the page: ports 42h, 43h and 61h as a PC's timer
// channel 2 and system control port, played as band-limited audio.
//
// Thread safety: port_write()/port_read() may be called from any thread (the main line, the
// timer-tick thread); render() (or render_steps()) is called from one thread at a time (the
// audio callback, or the offline renderer); rendered_clock()/rendered_frames() from any.
// render() never waits on the writers: they hand their writes over through a lock-free queue
// (the writers take their lock, pc/writers_lock.h, among themselves only), and the model is
// the renderer's alone while it renders. The one exception: a writer that finds the queue full
// (nothing has rendered for thousands of writes) holds the model for the time of applying one
// write, which a render starting then waits out.
// Nothing allocates after construction, but for the steps a render of steps appends.
//
// Time: every write carries the timer clock (1,193,180 per second) at which it happens. The
// live path maps wall time to clocks; the offline path passes rendered_clock(). render() moves
// the speaker's clock on by exactly frames * TIMER_CLOCK_HZ / sample_rate (the remainder carried), and
// writes land at their exact sub-sample time inside the rendered buffer. A write stamped before
// the clock already rendered takes effect at the rendered clock (it cannot sound in the past).
//
// Writes wait in a bounded queue until render() reaches their time. When the queue is full the
// oldest waiting write is applied at once at the rendered clock: no write is ever lost (a gate
// closed always closes), only its timing suffers, and only when nothing renders for a long time.
//
// Level: while the speaker sounds, the square wave swings symmetrically about zero between two
// flat levels, from its first half-cycle on; its band-limited edges overshoot them a little,
// and `peak` is the highest the sound reaches, overshoot included. At rest the output is exact
// digital zero. Nothing the ports can make the speaker play goes beyond peak / highest_peak(),
// so with a `peak` up to highest_peak() no sample ever exceeds full scale. The sample rate must
// not be 0.
#ifndef WAVOR_HOST_PC_SPEAKER_H
#define WAVOR_HOST_PC_SPEAKER_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <vector>

#include "pc/band_limited_buffer.h"
#include "pc/timer_channel2.h"
#include "pc/writers_lock.h"

class PcSpeaker {
public:
    static constexpr size_t DEFAULT_QUEUE = 4096;
    static constexpr float DEFAULT_PEAK = 0.501187f;  // -6 dB of full scale

    // The highest `peak` at which nothing the speaker can be made to play exceeds full scale.
    static double highest_peak();

    // `port61`: what port 61h holds before the first write (its speaker bits are normally clear).
    // `peak`: the highest sample of a tone, above 0 and at most highest_peak().
    explicit PcSpeaker(uint32_t sample_rate = 48000, size_t queue_capacity = DEFAULT_QUEUE,
                       uint8_t port61 = 0x00, float peak = DEFAULT_PEAK);

    uint32_t sample_rate() const { return sample_rate_; }

    // A byte written to port 42h, 43h or 61h at timer clock `at_clock` (other ports: ignored).
    void port_write(uint16_t port, uint8_t value, uint64_t at_clock);
    // Port 61h reads back every bit as last written (including writes not yet rendered); 42h
    // reads 0 and 43h (write-only) FFh.
    uint8_t port_read(uint16_t port) const;

    // Renders the next `frames` samples (mono floats within full scale) into `out`.
    void render(float* out, size_t frames);

    // From now on the level's steps are appended to `steps` instead of sounded (nullptr:
    // sounded again), for stretches of the sound to be worked out elsewhere (see
    // sound_stretch.h); render_steps() then moves the model on as render() does. Set by the
    // model's owner, and not mixed with render().
    void send_steps_to(std::vector<LevelTransition>* steps);
    void render_steps(size_t frames);
    // A buffer for working out stretches of up to `frames` frames of this speaker's sound.
    BandLimitedBuffer stretch_buffer(size_t frames) const {
        return BandLimitedBuffer(sample_rate_, TIMER_CLOCK_HZ, frames + BandLimitedBuffer::TAPS,
                                 buffer_.scale());
    }
    // The earliest clock of a step whose sound reaches frame `frame`.
    uint64_t first_clock_reaching(uint64_t frame) const {
        return buffer_.first_clock_reaching(frame);
    }

    // The timer clock up to which sound has been rendered, and the frames rendered so far.
    uint64_t rendered_clock() const;
    uint64_t rendered_frames() const;

    // The clock of sample `frame` (rounded down): frame * TIMER_CLOCK_HZ / sample_rate.
    uint64_t clock_of_frame(uint64_t frame) const;

private:
    struct PortEvent {
        uint64_t clock;
        uint16_t port;
        uint8_t value;
    };

    // At the model's current time, its steps to `sink`; caller holds the model.
    template <class Sink>
    void apply(const PortEvent& event, Sink&& sink);
    auto to_buffer() {  // the timer's level changes, as steps in the buffer
        return [this](LevelTransition t) {
            buffer_.add_step(t.clock, t.level - level_);
            level_ = t.level;
        };
    }
    auto to_steps() {  // ... or as steps kept for elsewhere (send_steps_to())
        return [this](LevelTransition t) {
            steps_out_->push_back(t);
            level_ = t.level;
        };
    }
    void render_chunk(float* out, size_t frames);
    // The model `frames` on, its steps to `sink`; returns the frames rendered then.
    template <class Sink>
    uint64_t advance_chunk(size_t frames, Sink&& sink);
    void take_model();
    void release_model();

    uint32_t sample_rate_;
    // The model: the renderer's while it renders (model_taken_ held).
    std::atomic<bool> model_taken_{false};
    TimerChannel2 timer_;
    BandLimitedBuffer buffer_;
    int8_t level_ = 0;                                   // the speaker level of the last step
    std::vector<LevelTransition>* steps_out_ = nullptr;  // see send_steps_to()
    std::atomic<uint64_t> frames_{0};
    // The writes waiting for their time: a ring of fixed size, one writer at a time pushing
    // (under writers_), the model's owner taking.
    std::vector<PortEvent> queue_;
    std::atomic<uint64_t> pushed_{0};  // writes pushed, ever
    std::atomic<uint64_t> taken_{0};   // writes applied, ever
    // The writers' side.
    mutable WritersLock writers_;
    uint64_t last_queued_clock_ = 0;  // writes keep their order in time
    uint8_t port61_written_ = 0;
};

#endif

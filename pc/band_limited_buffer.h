// Band-limited synthesis of a stepwise level: each level step is added as a windowed-sinc
// band-limited step placed at its exact sub-sample time, so a square wave comes out free of
// aliasing. The buffer holds the steps' differences; reading integrates them. Both are exact
// integer sums (each step adds exactly its height, in fixed point), so a held level is the
// same level after a day as after a second, a level of 0 reads as exact digital zero, and no
// filter is needed to keep the signal from drifting.
//
// Three calls, as a band-limited step buffer has: add_step() at a time in timer clocks,
// end_frame() once every step before a time is in, read_samples() for the finished samples.
// Times are absolute 64-bit clock counts converted to sample positions with exact integer
// arithmetic (sample n sits at clock n * clock_rate / sample_rate), so a tone keeps its exact
// frequency and phase however long it plays.
//
// Levels are the speaker's: -1, 0 and +1 (a step is the difference of two, at most 2 either
// way); a sample is the band-limited level times `scale`. The output lags the steps by
// delay_samples() (half the kernel), the same for every step.
//
// Reading costs little where a square wave spends most of its time: between one step's kernel
// and the next the level is held, and those samples are written as one value, not summed. The
// buffer keeps the spans of samples the kernels reach for that.
//
// Adding costs little too: a steady tone's steps come at one or two distances in clocks (the
// two halves of a cycle), so each step's position is the last one's plus a distance whose
// division into samples and phases was worked out once, not divided anew.
#ifndef WAVOR_HOST_BAND_LIMITED_BUFFER_H
#define WAVOR_HOST_BAND_LIMITED_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "sound/speaker.h"

class BandLimitedBuffer {
public:
    static constexpr int KERNEL_WIDTH = 48;  // samples a step is spread over
    static constexpr int PHASES = 256;       // sub-sample phases tabled (interpolated between)
    static constexpr int TAPS = KERNEL_WIDTH + 1;  // samples one step's kernel changes

    // `capacity` is the number of samples the buffer holds unread; steps may be added up to
    // that far past the first unread sample.
    explicit BandLimitedBuffer(uint32_t sample_rate = 48000, uint64_t clock_rate = TIMER_CLOCK_HZ,
                               size_t capacity = 8192, float scale = 1.0f);

    uint32_t sample_rate() const { return sample_rate_; }
    uint64_t clock_rate() const { return clock_rate_; }
    size_t capacity() const { return capacity_; }
    float scale() const;  // as it was given
    static constexpr double delay_samples() { return KERNEL_WIDTH / 2.0; }

    // The band-limited step's shape, for a step of height 1: its highest value (the overshoot
    // of its first ripple, above 1) and its total variation (the sum of every rise and fall,
    // at least the highest value). A signal whose level stays within [-L, L] never reads
    // beyond L * total_variation() times `scale`; a square wave between -L and L peaks at
    // L * (2 * step_peak() - 1) times `scale`.
    static double step_peak();
    static double total_variation();
    // Row `phase` (0 .. PHASES) of the kernel table: what a step of one level, phase / PHASES
    // of a sample past a sample, adds to the differences of the TAPS samples after it, in
    // fixed point. Each row sums to exactly one level.
    static const int32_t* kernel_row(int phase);

    // Adds a step of `delta` levels at `clock`. Steps come in time order, none before the last
    // end_frame() time and none more than capacity() samples past the first unread sample.
    void add_step(uint64_t clock, int delta);

    // Every step before `clock` has been added; later steps come at `clock` or after. Samples up
    // to the one at `clock` become readable, but never more than capacity() unread: for a longer
    // frame, read and call end_frame() again.
    void end_frame(uint64_t clock);

    // Finished samples waiting to be read.
    size_t samples_available() const { return static_cast<size_t>(complete_end_ - first_sample_); }
    // Absolute index of the next sample read_samples() returns.
    uint64_t samples_read() const { return first_sample_; }

    // Copies up to `count` finished samples to `out`; returns how many.
    size_t read_samples(float* out, size_t count);

    // Starts the buffer afresh for the sound from sample `sample` on, whatever it held let
    // go, so that separate stretches of one sound can be worked out side by side, each the
    // same sample for sample as read in one go. `level` is the speaker's level after every
    // step before first_clock_reaching(sample), and the steps to add are the ones from that
    // clock on. What it reads first, up to TAPS - 1 samples before `sample`, is not the
    // sound's: read it and let it go.
    void start_at(uint64_t sample, int level);
    // The earliest clock of a step whose kernel reaches sample `sample`.
    uint64_t first_clock_reaching(uint64_t sample) const;

private:
    // Samples [begin, end) (absolute) whose differences a kernel has touched; outside every
    // span the differences are 0.
    struct Span {
        uint64_t begin, end;
    };
    // A place in the sample stream: `sample`, `fine` 2^-FINE_BITS of a sample past it (the
    // table's phase and the fraction between two phases), and what is left over, so that
    // clocks * sample_rate * 2^FINE_BITS = (sample * 2^FINE_BITS + fine) * clock_rate + rest.
    // Of a clock, or of a distance in clocks: a clock plus a distance is the sum of the two.
    struct Position {
        uint64_t sample;
        uint32_t fine;
        uint64_t rest;
    };
    Position position_of(uint64_t clocks) const;
    void move_step_to(uint64_t clock);  // step_clock_ and step_at_ to `clock`
    void note_span(uint64_t begin);
    size_t span_index(size_t n) const { return n < spans_.size() ? n : n - spans_.size(); }
    float sample_of(int32_t level) const {
        return static_cast<float>(static_cast<double>(level) * scale_);
    }

    uint32_t sample_rate_;
    uint64_t clock_rate_;
    size_t capacity_;
    double scale_;  // output units per fixed-point unit
    // The differences for samples first_sample_ ... + capacity_ + taps, modulo 2^32: their
    // running sum read as a signed number is the level exactly, for levels within [-1, 1]
    // read within total_variation() < 2 levels, inside 2^31 in fixed point.
    std::vector<uint32_t> deltas_;
    size_t used_ = 0;            // deltas_ beyond this index are all zero
    uint64_t first_sample_ = 0;  // absolute index of deltas_[0]
    uint64_t complete_end_ = 0;  // absolute index one past the last finished sample
    uint64_t frame_clock_ = 0;   // the last end_frame() time
    uint64_t step_clock_ = 0;    // the last step's time
    Position step_at_{};         // ... and its position
    bool stepped_ = false;       // a step has been added
    // The last two distances between steps, in clocks, as positions.
    struct Distance {
        uint64_t clocks;
        Position position;
    };
    Distance distances_[2] = {{UINT64_MAX, {}}, {UINT64_MAX, {}}};
    int next_distance_ = 0;    // the one to replace next
    uint32_t level_ = 0;       // the integrated differences, in fixed point, modulo 2^32
    int steps_level_ = 0;      // the sum of every step added, in levels
    std::vector<Span> spans_;  // a ring of the spans not yet read, in time order
    size_t span_head_ = 0, span_count_ = 0;
};

#endif

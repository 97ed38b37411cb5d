// Band-limited synthesis of a stepwise signal: each level step is added as a windowed-sinc
// band-limited step placed at its exact sub-sample time, so a square wave comes out free of
// aliasing. The buffer holds the steps' differences; reading integrates them through a leaky
// integrator that doubles as the only high-pass, a DC blocker with its corner near 2 Hz.
//
// Three calls, as a band-limited step buffer has: add_step() at a time in timer clocks,
// end_frame() once every step before a time is in, read_samples() for the finished samples.
// Times are absolute 64-bit clock counts converted to sample positions with exact integer
// arithmetic (sample n sits at clock n * clock_rate / sample_rate), so a tone keeps its exact
// frequency and phase however long it plays.
//
// The output lags the steps by delay_samples() (half the kernel), the same for every step.
#ifndef WAVOR_HOST_BAND_LIMITED_BUFFER_H
#define WAVOR_HOST_BAND_LIMITED_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

class BandLimitedBuffer {
public:
    static constexpr int KERNEL_WIDTH = 32;  // samples a step is spread over
    static constexpr int PHASES = 64;        // sub-sample phases tabled (interpolated between)
    static constexpr double DC_BLOCKER_HZ = 2.0;

    // `capacity` is the number of samples the buffer holds unread; steps may be added up to
    // that far past the first unread sample.
    explicit BandLimitedBuffer(uint32_t sample_rate = 48000, uint64_t clock_rate = 1193180,
                               size_t capacity = 8192);

    uint32_t sample_rate() const { return sample_rate_; }
    uint64_t clock_rate() const { return clock_rate_; }
    size_t capacity() const { return capacity_; }
    static constexpr double delay_samples() { return KERNEL_WIDTH / 2.0; }

    // Adds a step of `delta` (in output units, full scale 1.0) at `clock`. `clock` must not lie
    // before the last end_frame() time nor more than capacity() samples past the first unread
    // sample; a step outside that window is moved to its nearest edge so the level stays right.
    void add_step(uint64_t clock, float delta);

    // Every step before `clock` has been added; later steps come at `clock` or after. Samples up
    // to the one at `clock` become readable, but never more than capacity() unread: for a longer
    // frame, read and call end_frame() again.
    void end_frame(uint64_t clock);

    // Finished samples waiting to be read.
    size_t samples_available() const { return static_cast<size_t>(complete_end_ - first_sample_); }
    // Absolute index of the next sample read_samples() returns.
    uint64_t samples_read() const { return first_sample_; }

    // Copies up to `count` finished samples (floats in [-1, 1]) to `out`; returns how many.
    size_t read_samples(float* out, size_t count);

    // Drops every step and the integrator's state: silence from the next sample on.
    void clear();

private:
    void build_kernel();

    uint32_t sample_rate_;
    uint64_t clock_rate_;
    size_t capacity_;
    std::vector<float> kernel_;  // (PHASES + 1) rows of KERNEL_WIDTH + 1 taps
    std::vector<float> deltas_;  // differences for samples first_sample_ ... + capacity_ + taps
    size_t used_ = 0;            // deltas_ beyond this index are all zero
    uint64_t first_sample_ = 0;  // absolute index of deltas_[0]
    uint64_t complete_end_ = 0;  // absolute index one past the last finished sample
    uint64_t frame_clock_ = 0;   // the last end_frame() time
    double integrator_ = 0.0;    // the output: integrated, DC-blocked differences
    double leak_;                // the integrator's leak per sample
};

#endif

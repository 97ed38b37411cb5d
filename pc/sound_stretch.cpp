/*
 * Cuts a stepped level into stretches that can be worked out apart. Neighbouring stretches share
 * the steps whose kernels cross their border, and each stretch's steps go into its buffer as
 * differences and come out as samples.
 */
#include "pc/sound_stretch.h"

#include "contract.h"

void begin_stretch_after(const SoundStretch& done, uint64_t first_clock, SoundStretch& next) {
    next.first = next.end = done.end;
    next.level = done.level;
    // `next` must be another object than `done`: its steps go before those of `done` are read.
    next.steps.clear();
    for (const LevelTransition& step : done.steps) {
        if (step.clock < first_clock) {
            // The last step dropped leaves the level that the first kept step starts from.
            next.level = step.level;
        } else {
            next.steps.push_back(step);
        }
    }
}

const float* work_out_stretch(const SoundStretch& stretch, uint64_t end_clock,
                              BandLimitedBuffer& buffer, float* out) {
    CONTRACT(stretch.end - stretch.first + BandLimitedBuffer::TAPS <= buffer.capacity(),
             "a stretch and the kernels reaching into it fit the buffer");
    buffer.start_at(stretch.first, stretch.level);
    int level = stretch.level;
    for (const LevelTransition& step : stretch.steps) {
        // From level 0, steps to 1 and then -1 add 1 and -2.
        buffer.add_step(step.clock, step.level - level);
        level = step.level;
    }
    buffer.end_frame(end_clock);
    // One read for all: a read moves what it leaves to the front of the buffer.
    size_t lead_in = size_t(stretch.first - buffer.samples_read());
    size_t samples = lead_in + size_t(stretch.end - stretch.first);
    size_t got = buffer.read_samples(out, samples);
    CONTRACT(got == samples, "the end frame finishes every sample of the stretch");
    return out + lead_in;
}

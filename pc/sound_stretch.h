// A stretch of the speaker's sound, as the steps of its level: so that the program's thread
// only moves the model on (PcSpeaker::render_steps) while other threads work out the
// samples of several stretches side by side. Each stretch is worked out on its own buffer,
// and comes out the same sample for sample as one buffer reading the whole sound in one go.
#ifndef WAVOR_PC_SOUND_STRETCH_H
#define WAVOR_PC_SOUND_STRETCH_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "pc/band_limited_buffer.h"
#include "pc/timer_channel2.h"

struct SoundStretch {
    uint64_t first = 0, end = 0;  // its frames: [first, end)
    // The speaker's level after every step before the ones here, and the steps whose
    // kernels reach the stretch, up to the clock of its end.
    int level = 0;
    std::vector<LevelTransition> steps;
};

// Makes `next` the stretch after `done`, which ends at the frame `done.end`: the steps of
// `done` from `first_clock` on (the first whose kernel reaches `done.end`, as
// BandLimitedBuffer::first_clock_reaching() gives it) are the first of `next`'s too.
void begin_stretch_after(const SoundStretch& done, uint64_t first_clock, SoundStretch& next);

// The samples of `stretch` (stretch.end - stretch.first of them) worked out on `buffer`, whose
// capacity must be at least the stretch's frames and TAPS more; `end_clock` is the clock of
// the stretch's end frame, as the speaker rounds it. `out` holds as many samples and TAPS - 1
// more: the samples before the stretch's first come first, and are not the sound's. Returns
// where in `out` the stretch begins.
const float* work_out_stretch(const SoundStretch& stretch, uint64_t end_clock,
                              BandLimitedBuffer& buffer, float* out);

#endif

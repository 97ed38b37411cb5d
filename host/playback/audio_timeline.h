// Where "now" falls in the audio that is being played, in timer clocks, so that a port write
// made between two audio buffers sounds at the same place inside the next buffer: sub-buffer
// timing survives the buffering.
//
// Whoever renders (the device's callback, or a thread pacing by wall clock) reports each
// buffer as it starts it: the frames rendered before it, the monotonic time, and its length.
// A write at time t after that report is stamped one buffer later than the buffer's start,
// plus t's distance from the report: it lands in the next buffer rendered, at its offset.
//
// One thread reports (the renderer) and any may ask; the report never waits: the askers read
// the anchor as a sequence-locked pair and try again if a report came in between.
#ifndef WAVOR_HOST_AUDIO_TIMELINE_H
#define WAVOR_HOST_AUDIO_TIMELINE_H

#include <stdint.h>

#include <atomic>

class AudioTimeline {
public:
    explicit AudioTimeline(uint32_t sample_rate);

    // A buffer of `frames` starts at `frames_before` (frames rendered until now), at
    // monotonic time `now_ns`.
    void buffer_started(uint64_t frames_before, int64_t now_ns, uint32_t frames);

    // The timer clock at which something done at monotonic time `now_ns` is to sound.
    uint64_t clock_at(int64_t now_ns) const;

private:
    uint32_t sample_rate_;
    std::atomic<uint32_t> sequence_{0};       // odd while a report is being written
    std::atomic<uint64_t> anchor_clock_{0};   // the clock one buffer past the last buffer's start
    std::atomic<int64_t> anchor_ns_{0};       // when the last buffer started; 0: none yet
    std::atomic<uint64_t> buffer_clocks_{0};  // one buffer, in clocks
};

#endif

#include "playback/audio_timeline.h"

#include "base/time_units.h"
#include "contract.h"
#include "pc/mul_div.h"

namespace {

uint64_t clocks_of_frames(uint64_t frames, uint32_t sample_rate) {
    return mul_div_floor(frames, TIMER_CLOCK_HZ, sample_rate);
}

}  // namespace

AudioTimeline::AudioTimeline(uint32_t sample_rate) : sample_rate_(sample_rate) {
    CONTRACT(sample_rate > 0, "frames become timer clocks by a division by the rate");
}

void AudioTimeline::buffer_started(uint64_t frames_before, int64_t now_ns, uint32_t frames) {
    uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    anchor_clock_.store(clocks_of_frames(frames_before + frames, sample_rate_),
                        std::memory_order_relaxed);
    // Never 0 once anchored: 0 stands for "nothing plays yet".
    anchor_ns_.store(now_ns != 0 ? now_ns : 1, std::memory_order_relaxed);
    buffer_clocks_.store(clocks_of_frames(frames, sample_rate_), std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

uint64_t AudioTimeline::clock_at(int64_t now_ns) const {
    uint64_t anchor_clock, buffer_clocks;
    int64_t anchor_ns;
    for (;;) {
        uint32_t before = sequence_.load(std::memory_order_acquire);
        anchor_clock = anchor_clock_.load(std::memory_order_relaxed);
        anchor_ns = anchor_ns_.load(std::memory_order_relaxed);
        buffer_clocks = buffer_clocks_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before % 2 == 0 && sequence_.load(std::memory_order_relaxed) == before) break;
    }
    if (anchor_ns == 0) return 0;  // nothing plays yet: at once, as soon as it does
    int64_t since = now_ns - anchor_ns;
    if (since < 0) since = 0;
    uint64_t elapsed = mul_div_floor((uint64_t)since, TIMER_CLOCK_HZ, NS_PER_SECOND);
    // A renderer that has stalled (more than a buffer late) does not push writes ever further
    // ahead: they wait at most one buffer past the next one rendered.
    if (elapsed > buffer_clocks) elapsed = buffer_clocks;
    return anchor_clock + elapsed;
}

#include "audio/audio_timeline.h"

#include "base/time_units.h"
#include "contract.h"
#include "speaker/timer_channel2.h"

namespace {

uint64_t clocks_of_frames(uint64_t frames, uint32_t sample_rate) {
    return (uint64_t)((unsigned __int128)frames * TIMER_CLOCK_HZ / sample_rate);
}

}  // namespace

AudioTimeline::AudioTimeline(uint32_t sample_rate) : sample_rate_(sample_rate) {
    CONTRACT(sample_rate > 0, "frames become timer clocks by a division by the rate");
}

void AudioTimeline::buffer_started(uint64_t frames_before, int64_t now_ns, uint32_t frames) {
    std::lock_guard<std::mutex> hold(lock_);
    anchor_clock_ = clocks_of_frames(frames_before + frames, sample_rate_);
    anchor_ns_ = now_ns;
    buffer_clocks_ = clocks_of_frames(frames, sample_rate_);
    anchored_ = true;
}

uint64_t AudioTimeline::clock_at(int64_t now_ns) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (!anchored_) return 0;  // nothing plays yet: at once, as soon as it does
    int64_t since = now_ns - anchor_ns_;
    if (since < 0) since = 0;
    uint64_t elapsed = (uint64_t)((unsigned __int128)since * TIMER_CLOCK_HZ / NS_PER_SECOND);
    // A renderer that has stalled (more than a buffer late) does not push writes ever further
    // ahead: they wait at most one buffer past the next one rendered.
    if (elapsed > buffer_clocks_) elapsed = buffer_clocks_;
    return anchor_clock_ + elapsed;
}

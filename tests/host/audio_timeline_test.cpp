// Where "now" falls in the audio: a write between two buffers lands in the next buffer at the
// same distance from its start, so sub-buffer timing survives the buffering.
#include <gtest/gtest.h>

#include "playback/audio_timeline.h"

namespace {

const uint64_t CLOCK_HZ = 1193180;

uint64_t clock_of_frame(uint64_t frame) { return frame * CLOCK_HZ / 48000; }

TEST(AudioTimeline, BeforeAnythingPlaysEverythingIsAtOnce) {
    AudioTimeline timeline(48000);
    EXPECT_EQ(timeline.clock_at(123456789), 0u);
}

TEST(AudioTimeline, WriteLandsInTheNextBufferAtItsOffset) {
    AudioTimeline timeline(48000);
    const int64_t t0 = 5'000'000'000;
    timeline.buffer_started(48000, t0, 256);  // frames 48000..48255 are being rendered now
    EXPECT_EQ(timeline.clock_at(t0), clock_of_frame(48256));
    // 1 ms later: 48 frames (1193.18 clocks) into the buffer after.
    EXPECT_EQ(timeline.clock_at(t0 + 1'000'000), clock_of_frame(48256) + 1193);
    // Clocks go on rising with time, one for every 838 ns or so.
    EXPECT_LT(timeline.clock_at(t0 + 2'000'000), timeline.clock_at(t0 + 2'001'000));
}

TEST(AudioTimeline, StalledRendererHoldsWritesOneBufferAhead) {
    AudioTimeline timeline(48000);
    const int64_t t0 = 1'000'000'000;
    timeline.buffer_started(0, t0, 256);
    uint64_t one_buffer_later = clock_of_frame(256) + clock_of_frame(256);
    EXPECT_EQ(timeline.clock_at(t0 + 500'000'000), one_buffer_later);
    // The next buffer re-anchors.
    timeline.buffer_started(256, t0 + 500'000'000, 256);
    EXPECT_EQ(timeline.clock_at(t0 + 500'000'000), clock_of_frame(512));
}

TEST(AudioTimeline, TimeBeforeTheAnchorCountsAsTheAnchor) {
    AudioTimeline timeline(44100);
    timeline.buffer_started(441, 2'000'000'000, 441);
    EXPECT_EQ(timeline.clock_at(1'000'000'000), 882 * CLOCK_HZ / 44100);
}

}  // namespace

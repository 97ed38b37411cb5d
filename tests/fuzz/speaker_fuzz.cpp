// Arbitrary port writes at arbitrary times to the emulated PC speaker, rendered in arbitrary
// pieces, at the highest peak allowed: every sample is finite and within full scale, port 61h
// reads back what was written, and once the gate and the speaker bit are closed the speaker is
// at rest: once the last band-limited step has passed, the output is exact digital zero.
//
// Input: the first byte picks the sample rate (low bits) and the length of the write queue
// (high bits: short queues overflow); then records of four bytes:
//   byte 0, bits 0-1: 0 port 42h, 1 port 43h, 2 port 61h, 3 render
//           bits 2-4: the time step is shifted left by this many bits
//           bit 5:    the write is stamped that far before the rendered clock instead
//   byte 1: the value written, or (render) the frames rendered, as value * 4 + 1
//   bytes 2-3: the time step in timer clocks, little-endian
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz_require.h"
#include "pc/pc_speaker.h"

namespace {

const uint32_t SAMPLE_RATES[] = {8000, 11025, 22050, 44100, 48000, 96000};
const uint16_t PORTS[] = {0x42, 0x43, 0x61};
// Writes reach at most this far into the sound (60 ms, a whole period of the lowest tone), so
// that one input costs little even when it sets the shortest count (over a million level
// changes a second).
const uint64_t MAX_TIME = TIMER_CLOCK_HZ * 6 / 100;
// Render records beyond this many frames in all are skipped, for the same reason.
const size_t MAX_RENDERED = 16384;

void render_and_check(PcSpeaker& speaker, std::vector<float>& samples, size_t frames) {
    samples.resize(frames);
    uint64_t frames_before = speaker.rendered_frames();
    speaker.render(samples.data(), frames);
    REQUIRE(speaker.rendered_frames() == frames_before + frames);
    REQUIRE(speaker.rendered_clock() == speaker.clock_of_frame(frames_before + frames));
    for (float sample : samples) {
        REQUIRE(isfinite(sample));
        REQUIRE(sample >= -1.0f && sample <= 1.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t rate = SAMPLE_RATES[data[0] % (sizeof SAMPLE_RATES / sizeof SAMPLE_RATES[0])];
    PcSpeaker speaker(rate, 1 + (data[0] >> 3), 0, float(PcSpeaker::highest_peak()));
    std::vector<float> samples;
    uint64_t now = 0;
    uint8_t port61 = 0;
    size_t rendered = 0;

    for (size_t at = 1; at + 4 <= size; at += 4) {
        uint8_t what = data[at];
        uint8_t value = data[at + 1];
        uint64_t step = (uint64_t)(data[at + 2] | data[at + 3] << 8) << ((what >> 2) & 7);
        if ((what & 3) == 3) {
            size_t frames = (size_t)value * 4 + 1;
            if (rendered + frames <= MAX_RENDERED) render_and_check(speaker, samples, frames);
            rendered += frames;
            continue;
        }
        uint64_t at_clock;
        if (what & 0x20) {
            uint64_t rendered = speaker.rendered_clock();
            at_clock = step < rendered ? rendered - step : 0;
        } else {
            now = now + step < MAX_TIME ? now + step : MAX_TIME;
            at_clock = now;
        }
        uint16_t port = PORTS[what & 3];
        speaker.port_write(port, value, at_clock);
        if (port == 0x61) port61 = value;
        REQUIRE(speaker.port_read(0x61) == port61);
    }

    // The way every run ends: gate and speaker bit closed. Once the band-limited steps before
    // the close have passed, the speaker is at rest: digital zero.
    uint64_t end = now > speaker.rendered_clock() ? now : speaker.rendered_clock();
    speaker.port_write(0x61, (uint8_t)(port61 & 0xFC), end);
    uint64_t frames_to_end = (end - speaker.rendered_clock()) * rate / TIMER_CLOCK_HZ + 1;
    render_and_check(speaker, samples, (size_t)frames_to_end + BandLimitedBuffer::KERNEL_WIDTH);
    render_and_check(speaker, samples, 256);
    for (float sample : samples) REQUIRE(sample == 0.0f);
    return 0;
}

#include "playback/offline_render.h"

#include "recording/recording_writer.h"
#include "base/time_units.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"

namespace {

const size_t RENDER_CHUNK = 4800;

}  // namespace

OfflineRender::OfflineRender(PcSpeaker& speaker, RecordingWriter& recording)
    : speaker_(speaker), recording_(recording), buffer_(RENDER_CHUNK) {}

int64_t OfflineRender::now_ns() const {
    uint64_t frames = speaker_.rendered_frames();
    return (int64_t)mul_div_floor(frames, NS_PER_SECOND, speaker_.sample_rate());
}

bool OfflineRender::render_until_ns(int64_t deadline_ns) {
    if (deadline_ns <= 0) return !recording_.failed();
    // The first frame whose time is at or past the deadline.
    uint64_t span = (uint64_t)deadline_ns;
    uint64_t target = mul_div_ceil(span, speaker_.sample_rate(), NS_PER_SECOND);
    for (uint64_t done = speaker_.rendered_frames(); done < target;) {
        size_t frames = target - done < RENDER_CHUNK ? (size_t)(target - done) : RENDER_CHUNK;
        speaker_.render(buffer_.data(), frames);
        if (done + frames > record_from_) {
            size_t skip = record_from_ > done ? (size_t)(record_from_ - done) : 0;
            if (!recording_.push_waiting(buffer_.data() + skip, frames - skip)) return false;
        }
        done += frames;
    }
    return !recording_.failed();
}

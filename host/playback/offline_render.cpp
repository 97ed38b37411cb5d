#include "playback/offline_render.h"

#include "base/time_units.h"
#include "pc/mul_div.h"
#include "pc/pc_speaker.h"
#include "recording/recording_writer.h"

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
        // The recording's frames are rendered straight into its queue; the frames before its
        // first, and any it does not take, into the buffer here.
        float* place = nullptr;
        if (done >= record_from_) {
            size_t room;
            place = recording_.room_waiting(frames, room);
            if (place != nullptr) frames = room;
        } else if (done + frames > record_from_) {
            frames = (size_t)(record_from_ - done);
        }
        speaker_.render(place != nullptr ? place : buffer_.data(), frames);
        done += frames;
        if (place != nullptr) {
            recording_.commit(frames);
        } else if (done > record_from_ && (!recording_.is_open() || recording_.failed())) {
            return false;
        }
    }
    return !recording_.failed();
}
